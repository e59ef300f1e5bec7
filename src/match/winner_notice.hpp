// The match-end comfort: the winner named on the message row before the stat question.
#pragma once

#include "match/game_state.hpp"
#include "platform/machine.hpp"

namespace match {

// Pacer ticks the winner's name stays before the stat question (1.5 s at 20 a second;
// headless, where nothing is paced, key polls).
constexpr int winner_notice_ticks = 30;

// w is the winner. Drops the keys still in the buffer, says "NAME WINS!!!" on the
// message row in the winner's colours, polls through the ticks dropping whatever is
// typed, and drops what is left; the notice stays on the row.
void say_winner(platform::Machine& m, const GameState& g, int w);

}  // namespace match
