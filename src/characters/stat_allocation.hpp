// Spending stat points: the dialogue printed downwards from the caller's cursor.
#pragma once

#include "match/game_state.hpp"
#include "platform/machine.hpp"

namespace characters {

// points is the caller's counter, counted down as points are spent. On return the
// player's hit points equal the maximum and the colour is 15 on 0.
void allocate_points(platform::Machine& m, match::GameState& g, int player, match::i16& points);

}  // namespace characters
