// Player set-up before the first match: names, colours, glyphs, first stat points.
#pragma once

#include "match/game_state.hpp"
#include "platform/machine.hpp"

namespace characters {

// Once, before the first match; ends the program on Escape in the colour choice.
void set_up_players(platform::Machine& m, match::GameState& g);
// Returns on Enter with the chosen pair in fg and bg; ends the program on Escape.
void choose_colours(platform::Machine& m, match::i16& row, match::i16& fg, match::i16& bg);

}  // namespace characters
