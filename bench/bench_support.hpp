// What the benchmarks share: front ends that never end the program, and a match
// prepared the way the match cycle prepares one.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "match/game_state.hpp"
#include "platform/colours.hpp"
#include "platform/frontend.hpp"
#include "platform/machine.hpp"
#include "shell/game_flow.hpp"

namespace bench {

// Every poll finds no key, for ever.
class NoKeyFrontend : public platform::Frontend {
 public:
  void present(const platform::Screen&) override {}
  void wait_for_input(Clock::time_point) override {}
  void take_keys(platform::Keyboard&) override {}
  void beep() override {}
  void finish(const platform::Screen&, int) override {}
};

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
  platform::randomize(m, 12345);
  platform::color(m, 15, 0);
  platform::screen_text(m);
  g = match::GameState{};
  shell::set_start_values(g);
  g.player(1).name = "George";
  g.player(2).name = "Martha";
  g.player(1).fg = platform::colour::blue;
  g.player(2).fg = platform::colour::red;
  g.player(1).glyph = match::glyph::player_one;
  g.player(2).glyph = match::glyph::player_two;
  if (at_caps) {
    g.games_completed = 20;
    g.snare_count = match::counts::snare_cap;
    g.wall_count = match::counts::wall_cap;
    g.warp_count = match::counts::warp_cap;
    g.trap_count = match::counts::trap_cap;
  }
  shell::new_match(m, g);
}

}  // namespace bench
