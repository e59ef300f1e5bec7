// The check of format 4's recordings: the generator's state and a hash of the screen
// made of the text rows' own hashes, so that a check after a key line hashes again only
// the rows written since the last one (in a match, two or so of the 25). In graphics
// mode, and for formats 1 and 3, the screen is hashed whole (state_check).
#pragma once

#include <array>
#include <cstdint>

#include "host/sessions/state_check.hpp"
#include "platform/machine.hpp"

namespace host {

// Which hash of the screen a check line holds.
enum class CheckHash { screen, rows };

// The rows' check worked out from nothing: what RowStateChecker must always give.
StateCheck row_state_check(const platform::Machine& m);

// Takes the rows' check of one machine check after check, keeping each row's hash
// while the screen's row marks say the row was not written. Uses a set of the marks of
// its own (the last), which it clears on the machine at each check: at most one
// checker of a machine keeps it at a time, and one that finds another keeper since its
// last check hashes every row.
class RowStateChecker {
 public:
  StateCheck operator()(const platform::Machine& m);

 private:
  const platform::Machine* machine_ = nullptr;  // whose rows are kept; null: none
  std::array<std::uint64_t, platform::TextScreen::rows> rows_{};
  std::uint64_t sum_ = 0;  // of rows_, each by its row's weight
};

// The check a line of this kind holds, as `rows` (the checker of its machine) keeps it.
inline StateCheck state_check(const platform::Machine& m, CheckHash hash, RowStateChecker& rows) {
  return hash == CheckHash::rows ? rows(m) : state_check(m);
}

}  // namespace host
