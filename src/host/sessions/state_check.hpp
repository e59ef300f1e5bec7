// A fingerprint of what a replay must reproduce: the generator's state and a hash of the
// screen (the cells and cursor, or in graphics mode the screen memory, the two adapter
// registers, the printed characters and the cursor).
#pragma once

#include <cstdint>

#include "platform/machine.hpp"

namespace host {

struct StateCheck {
  std::uint32_t seed = 0;
  std::uint32_t screen = 0;
  bool operator==(const StateCheck&) const = default;
};
StateCheck state_check(const platform::Machine& m);

}  // namespace host
