// Player set-up before the first match: names, the colour chooser, glyphs and the
// first stat points.
#include "characters/player_setup.hpp"

#include "characters/stat_allocation.hpp"
#include "platform/line_input.hpp"

namespace characters {
namespace {

using match::i16;

// Starting pairs, also what a pair of equal numbers is reset to.
constexpr i16 one_fg = 1, one_bg = 0;
constexpr i16 two_fg = 4, two_bg = 0;
constexpr i16 first_points = 2;

}  // namespace

void set_up_players(platform::Machine& m, match::GameState& g) {
  match::Player& one = g.player(1);
  match::Player& two = g.player(2);

  // The names are asked in the colours the main menu left (7 on 0).
  platform::cls(m);
  platform::locate(m, 2, 1);
  one.name = platform::input_text(m, "PLAYER ONE'S NAME: ", false);
  platform::locate(m, 3, 1);
  two.name = platform::input_text(m, "PLAYER TWO'S NAME: ", false);
  if (one.name.empty()) one.name = "George";
  if (two.name.empty()) two.name = "Martha";

  // Only the first 30 columns are blanked: a long answer leaves its tail.
  platform::color(m, 15, 0);
  platform::print_at(m, 2, 1, platform::spaces(30));
  platform::print_at(m, 3, 1, platform::spaces(30));
  platform::print_at(m, 1, 1, "PLEASE CHOOSE COLOR OF THE CHARACTERS BY USING");
  platform::print_at(m, 2, 1, "THE ARROW KEYS AND SELECT BY PRESSING RETURN..");
  platform::print_at(m, 4, 1, one.name);
  platform::print_at(m, 5, 1, two.name);

  i16 row = 4, fg = one_fg, bg = one_bg;
  choose_colours(m, row, fg, bg);
  one.fg = fg;
  one.bg = bg;
  row = 5, fg = two_fg, bg = two_bg;
  choose_colours(m, row, fg, bg);
  two.fg = fg;
  two.bg = bg;

  one.glyph = match::glyph::player_one;
  two.glyph = match::glyph::player_two;

  // The numbers are compared, not the look: 8 on 8 is reset too.
  if (one.fg == one.bg) one.fg = one_fg, one.bg = one_bg;
  if (two.fg == two.bg) two.fg = two_fg, two.bg = two_bg;

  i16 points = first_points;
  allocate_points(m, g, 1, points);
  points = first_points;
  allocate_points(m, g, 2, points);
}

void choose_colours(platform::Machine& m, i16& row, i16& fg, i16& bg) {
  for (;;) {
    // Exact comparisons: capitals only, and the extended cursor keys do nothing.
    const std::string k = platform::inkey(m);
    if (k == "6" || k == "D") {
      ++bg;
      if (bg > 8) bg = 1;
    }
    if (k == "4" || k == "A") {
      --bg;
      if (bg < 1) bg = 8;
    }
    if (k == "8" || k == "W") {
      --fg;
      if (fg < 1) fg = 15;
    }
    if (k == "2" || k == "S") {
      ++fg;
      if (fg > 15) fg = 1;
    }
    if (k == "\r") return;
    if (k == "\x1B") platform::end_program(m, 0);

    // Redrawn on every pass, key or not, so the starting pair shows at once.
    platform::color(m, fg, bg);
    platform::locate(m, row, 20);
    platform::print_line(m, std::string(1, static_cast<char>(match::glyph::player_two)));
  }
}

}  // namespace characters
