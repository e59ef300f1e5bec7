// Stand-in until the set-up lands: default names, colours and glyphs.
#include "characters/player_setup.hpp"

namespace characters {

void set_up_players(platform::Machine&, match::GameState& g) {
  g.player(1).name = "George";
  g.player(2).name = "Martha";
  g.player(1).fg = 1;
  g.player(1).bg = 0;
  g.player(2).fg = 4;
  g.player(2).bg = 0;
  g.player(1).glyph = match::glyph::player_one;
  g.player(2).glyph = match::glyph::player_two;
}
void choose_colours(platform::Machine&, match::i16&, match::i16&, match::i16&) {}

}  // namespace characters
