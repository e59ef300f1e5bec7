// The end of a match: the winner's stat point, healing, arena growth, rewards.
#pragma once

#include "match/game_state.hpp"
#include "platform/machine.hpp"

namespace match {

// The stat dialogue that spends the winner's point, downwards from the cursor. The
// caller hands it over (as match_loop is handed the main menu), so the match knows
// nothing of the characters.
using StatDialogue = void (*)(platform::Machine& m, GameState& g, int player, i16& points);

// w is the winner; the screen is blank when it returns.
void end_match(platform::Machine& m, GameState& g, int w, StatDialogue stat_dialogue);
// Raises one of the four object counts, a kind drawn at random, within the caps.
void grow_arena(platform::Machine& m, GameState& g);

}  // namespace match
