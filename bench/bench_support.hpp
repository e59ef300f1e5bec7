// What the benchmarks share: front ends that never end the program, and a match
// prepared the way the match cycle prepares one.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "match/game_state.hpp"
#include "platform/machine.hpp"
#include "shell/game_flow.hpp"
#include "support/match_start.hpp"
#include "support/quiet_frontend.hpp"

namespace bench {

// Every poll finds no key, for ever.
using NoKeyFrontend = testing_support::QuietFrontend;

// Every poll finds a key: both players walk east and west by turns.
class WalkingFrontend : public NoKeyFrontend {
 public:
  void take_keys(platform::Keyboard& keyboard) override {
    static constexpr std::array<std::string_view, 4> keys = {"d", "6", "a", "4"};
    keyboard.push(keys[next_++ % keys.size()]);
  }

 private:
  std::size_t next_ = 0;
};

// A fresh match as the match cycle sets one up: start values, both players set up,
// the arena drawn and its objects placed; at_caps: as many objects as the arena
// ever grows to, else the first match's counts.
inline void prepare_match(platform::Machine& m, match::GameState& g, bool at_caps) {
  testing_support::set_up_match(m, g, 12345, at_caps ? 20 : 0);
  shell::new_match(m, g);
}

}  // namespace bench
