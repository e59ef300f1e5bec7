// The status panel under the arena: games completed, the rule, and each player's
// block of title and name, items, wins, hit points and stats.
#pragma once

#include <cstddef>

#include "match/game_state.hpp"
#include "platform/machine.hpp"

namespace match {

// Works out both titles and win percentages, then writes rows 13, 15 and 16-23.
void draw_panel(platform::Machine& m, GameState& g);
// Writes the lines that change during a match: hit points, then the item counts. Lines
// that still show the same numbers are left as they are (g.kept).
void refresh_panel(platform::Machine& m, GameState& g);
int hit_point_colour(const GameState& g, int p);

// A win percentage as the panel shows it, "3.13": two decimals, no padding. Returns
// the length written.
constexpr std::size_t percent_text_size = 24;
std::size_t percent_text(float percent, char (&out)[percent_text_size]);

}  // namespace match
