// Reading the text screen as a person at the keyboard reads it: which screen is up,
// the squares of the arena, and the numbers printed on the panels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen.hpp"

namespace computer {

using platform::TextScreen;

// The screens the computer answers; everything else (title, menus, pages, pause) it
// leaves alone.
enum class Screen {
  other,
  name_prompt,
  stat_question,
  restart_question,
  colour_chooser,
  shop,
  match
};

Screen classify(const TextScreen& s);

// Whose question a name prompt, the colour chooser, a stat question or the shop asks,
// as the screen tells it: the player its prompt or chooser names (0 where only the name
// shown with it tells), that name as printed ("" at a name prompt) and its colours where
// they are the player's own (-1 elsewhere).
struct Asked {
  int player = 0;
  std::string name;
  int attribute = -1;
};
Asked asked(const TextScreen& s, Screen screen);
// The colour chooser's name of player 1 or 2, as far as the preview leaves it.
std::string chooser_name(const TextScreen& s, int player);
// The colours the chooser leaves player 1 or 2 with, its preview read as the set-up reads
// its pair (a pair of one colour goes back to the start); -1 where the screen cannot tell.
int chooser_attribute(const TextScreen& s, int player);

// True when `text` is printed at (row, col).
bool shows(const TextScreen& s, int row, int col, std::string_view text);
// The number printed from (row, col) on, blanks before it skipped; `fallback` if none.
int number_at(const TextScreen& s, int row, int col, int fallback = -1);
// The column of `text` in the row, or 0.
int find_in_row(const TextScreen& s, int row, std::string_view text);
// True when row `row` begins with `name` followed directly by `tail`, the name in
// `attribute` (any attribute when it is negative).
bool row_names(const TextScreen& s, int row, std::string_view name, std::string_view tail,
               int attribute);

// --- the match screen ---------------------------------------------------------------

struct Square {
  int row = 0;  // screen row 2-11; 0 while unknown
  int col = 0;  // screen column 2-41
  bool known() const { return row != 0; }
  bool operator==(const Square&) const = default;
};

namespace arena {
constexpr int first_row = 2, last_row = 11, first_col = 2, last_col = 41;
constexpr int rows = 10, cols = 40, squares = rows * cols;
constexpr bool inside(Square q) {
  return q.row >= first_row && q.row <= last_row && q.col >= first_col && q.col <= last_col;
}
constexpr int index(Square q) { return (q.row - first_row) * cols + (q.col - first_col); }
constexpr Square square_of(int i) { return {i / cols + first_row, i % cols + first_col}; }
}  // namespace arena

// What a square shows. A player standing on an object is hidden by it.
enum class Thing : std::uint8_t { floor, wall, snare, warp, trap, player_one, player_two, other };

// The numbers of one player's block of the status panel.
struct PanelNumbers {
  int hit_points = 0, potions = 0, wands = 0, detectors = 0, dexterity = 0, strength = 0;
};

struct ArenaView {
  std::array<Thing, arena::squares> things{};
  Square players[2];      // where each glyph shows; unknown while hidden
  int attributes[2]{};    // the glyphs' colours as shown
  PanelNumbers panel[2];  // player one, player two
  Thing at(Square q) const { return things[static_cast<std::size_t>(arena::index(q))]; }
};

void read_arena(const TextScreen& s, ArenaView& view);

}  // namespace computer
