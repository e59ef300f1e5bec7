// Attacks and the arena's hazards: warps, traps and snares.
#pragma once

#include "match/game_state.hpp"
#include "platform/machine.hpp"

namespace match {

// a attacks d (1 and 2, or 2 and 1).
void attack(platform::Machine& m, GameState& g, int a, int d);
void check_warps(platform::Machine& m, GameState& g);
void check_traps(platform::Machine& m, GameState& g);
void spring_trap(platform::Machine& m, GameState& g, int p);
void check_snares(GameState& g);

}  // namespace match
