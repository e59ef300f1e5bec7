// A match set up by hand as the match cycle sets one up, for the tests and benchmarks
// that play matches without the set-up's dialogues. No test framework: the benchmarks
// use it too.
#pragma once

#include <cstdint>

#include "match/game_state.hpp"
#include "platform/colours.hpp"
#include "platform/machine.hpp"
#include "shell/game_flow.hpp"

namespace testing_support {

// Everything before shell::new_match: the generator seeded, the text screen cleared
// in white on black, start values, George in blue and Martha in red; after `games`
// games (none: the first match's counts), as many objects as the arena ever grows to.
inline void set_up_match(platform::Machine& m, match::GameState& g, std::uint32_t seed, int games) {
  platform::randomize(m, seed);
  platform::color(m, platform::colour::bright_white, platform::colour::black);
  platform::screen_text(m);
  g = match::GameState{};
  shell::set_start_values(g);
  g.player(1).name = "George";
  g.player(2).name = "Martha";
  g.player(1).fg = platform::colour::blue;
  g.player(2).fg = platform::colour::red;
  g.player(1).glyph = match::glyph::player_one;
  g.player(2).glyph = match::glyph::player_two;
  if (games > 0) {
    g.games_completed = static_cast<match::i16>(games);
    g.snare_count = match::counts::snare_cap;
    g.wall_count = match::counts::wall_cap;
    g.warp_count = match::counts::warp_cap;
    g.trap_count = match::counts::trap_cap;
  }
}

}  // namespace testing_support
