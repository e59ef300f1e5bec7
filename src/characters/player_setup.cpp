// Player set-up before the first match: names, the colour chooser, glyphs and the
// first stat points.
#include "characters/player_setup.hpp"

#include "characters/stat_allocation.hpp"
#include "platform/colours.hpp"
#include "platform/line_input.hpp"

namespace characters {
namespace {

namespace colour = platform::colour;

using match::i16;

// Starting pairs, also what a pair of equal numbers is reset to.
constexpr i16 one_fg = colour::blue, one_bg = colour::black;
constexpr i16 two_fg = colour::red, two_bg = colour::black;
constexpr i16 first_points = 2;

}  // namespace

void set_up_players(platform::Machine& m, match::GameState& g) {
  match::Player& one = g.player(1);
  match::Player& two = g.player(2);

  // The names are asked in the colours the main menu left (white on black).
  platform::cls(m);
  platform::locate(m, 2, 1);
  one.name = platform::input_text(m, "PLAYER ONE'S NAME: ", false);
  platform::locate(m, 3, 1);
  two.name = platform::input_text(m, "PLAYER TWO'S NAME: ", false);
  if (one.name.empty()) one.name = "George";
  if (two.name.empty()) two.name = "Martha";

  // Only the first 30 columns are blanked: a long answer leaves its tail.
  platform::color(m, colour::bright_white, colour::black);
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
  // Backgrounds run from blue to dark grey (shown as black), foregrounds from blue to
  // bright white; each range wraps round.
  constexpr i16 first_bg = colour::blue, last_bg = colour::dark_grey;
  constexpr i16 first_fg = colour::blue, last_fg = colour::bright_white;
  for (;;) {
    // Exact comparisons: capitals only, and the extended cursor keys do nothing (unless
    // the any-case and arrows comforts say otherwise).
    const std::string k = platform::capital_key(m.comforts, platform::inkey(m));
    if (k == "6" || k == "D") {
      ++bg;
      if (bg > last_bg) bg = first_bg;
    }
    if (k == "4" || k == "A") {
      --bg;
      if (bg < first_bg) bg = last_bg;
    }
    if (k == "8" || k == "W") {
      --fg;
      if (fg < first_fg) fg = last_fg;
    }
    if (k == "2" || k == "S") {
      ++fg;
      if (fg > last_fg) fg = first_fg;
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
