// Walls and the other player: moves are corrected after they are made.
#pragma once

#include "match/game_state.hpp"

namespace match {

// Called when both players stand on the same square; leaves them on different ones.
void resolve_collision(GameState& g);
// s is pushed away from (from_row, from_col), the pusher m's saved square.
void push_player(GameState& g, int s, int m, int from_row, int from_col);
// Puts a player who stands on a wall back on its saved square and clears its stun.
void check_walls(GameState& g);

}  // namespace match
