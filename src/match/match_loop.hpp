// The match loop: pass after pass of drawing, hazards and one key, until a player
// falls below 1 hit point or a restart is confirmed.
#pragma once

#include "match/game_state.hpp"
#include "platform/machine.hpp"

namespace match {

enum class Outcome { match_over, restart };

struct MatchResult {
  Outcome outcome = Outcome::restart;
  int winner = 0;  // 1 or 2 when the match is over
};

// What Escape opens in a match: the main menu, which returns to the match or ends the
// program. The caller hands it over, so the match knows nothing of the menu.
using MainMenu = void (*)(platform::Machine& m);

MatchResult match_loop(platform::Machine& m, GameState& g, MainMenu menu);
// One pass; returns a result when the match loop should return.
bool match_pass(platform::Machine& m, GameState& g, MatchResult& result, MainMenu menu);

// Holds both players inside the arena squares.
void clamp_players(GameState& g);
// "GAME PAUSED" until a key comes; that key is dropped.
void pause_game(platform::Machine& m);
// "RESTART? Y/N"; on yes clears the screen and heals both players.
bool ask_restart(platform::Machine& m, GameState& g);

// The whole match screen again (frame, floor, legend, panel) after the main menu has
// covered it; the next pass draws the objects and the players.
void redraw_match_screen(platform::Machine& m, GameState& g);

// Blanks the message row: 79 blanks from column 1, in the current colours.
void blank_message_row(platform::Machine& m);

}  // namespace match
