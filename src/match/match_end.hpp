// The end of a match: the winner's stat point, healing, arena growth, rewards.
#pragma once

#include "match/game_state.hpp"
#include "platform/machine.hpp"

namespace match {

// w is the winner; the screen is blank when it returns.
void end_match(platform::Machine& m, GameState& g, int w);
// Raises one of the four object counts, a kind drawn at random, within the caps.
void grow_arena(platform::Machine& m, GameState& g);

}  // namespace match
