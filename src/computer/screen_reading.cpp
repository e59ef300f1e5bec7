// Screen reading: glyphs and texts compared cell by cell, nothing else consulted.
#include "computer/screen_reading.hpp"

namespace computer {
namespace {

namespace glyph {
// Turns cells of the text screen into answers the computer player can act on. classify() names the
// screen from the cursor and a few fixed texts; asked() takes that result and finds whose question
// it is, so both must be given the same screen. read_arena() fills an ArenaView from the 400
// squares and the two status panels. The text checks all rest on shows(), which refuses places off
// the screen, and no state is kept here between calls.
constexpr std::uint8_t player_one = 1, player_two = 2, snare = 24, warp = 168, wall = 219,
                       floor = 250, trap = 254, frame_corner = 213;
}

// The blocks of the status panel start at these columns.
constexpr int panel_col[2] = {5, 45};

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

Thing thing_of(std::uint8_t g) {
  switch (g) {
    case glyph::floor: return Thing::floor;
    case glyph::wall: return Thing::wall;
    case glyph::snare: return Thing::snare;
    case glyph::warp: return Thing::warp;
    case glyph::trap: return Thing::trap;
    case glyph::player_one: return Thing::player_one;
    case glyph::player_two: return Thing::player_two;
    default: return Thing::other;
  }
}

constexpr int chooser_row[2] = {4, 5};
constexpr int preview_col = 20;
constexpr std::uint8_t start_attribute[2] = {0x01, 0x04};  // blue and red on black

// The glyphs of the row from `from` to `to`, the blanks after them dropped.
std::string text_of(const TextScreen& s, int row, int from, int to) {
  std::string text;
  for (int col = from; col <= to; ++col) text += static_cast<char>(s.at(row, col).glyph);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The name before `tail` in a row that begins with the name, and the name's colours.
Asked named_before(const TextScreen& s, int row, std::string_view tail) {
  // Column 0 means the tail is missing and column 1 that no name stands before it; both give the
  // empty Asked.
  const int col = row >= 1 ? find_in_row(s, row, tail) : 0;
  if (col <= 1) return {};
  return {0, text_of(s, row, 1, col - 1), s.at(row, 1).attribute};
}

// A paused match still shows its frame and heading, so the pause text has to be ruled out for it
// to count as Screen::other.
bool is_match_screen(const TextScreen& s) {
  return s.at(1, 1).glyph == glyph::frame_corner && shows(s, 1, 45, "CONTROLS   PL 1   PL 2") &&
         !shows(s, 14, 33, "GAME PAUSED");
}

}  // namespace

bool shows(const TextScreen& s, int row, int col, std::string_view text) {
  // The whole text must fit in the row, so the loop below never reads past the last column. Row 0,
  // which a failed search can pass in, is refused here too.
  if (row < 1 || row > TextScreen::rows || col < 1 ||
      col + static_cast<int>(text.size()) - 1 > TextScreen::cols)
    return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (s.at(row, col + static_cast<int>(i)).glyph != static_cast<std::uint8_t>(text[i]))
      return false;
  return true;
}

// Blanks are skipped, then one minus sign is allowed: "  -12" gives -12, while a minus without a
// digit gives the fallback.
int number_at(const TextScreen& s, int row, int col, int fallback) {
  if (row < 1 || row > TextScreen::rows) return fallback;
  while (col <= TextScreen::cols && s.at(row, col).glyph == ' ') ++col;
  bool negative = false;
  if (col <= TextScreen::cols && s.at(row, col).glyph == '-') negative = true, ++col;
  if (col > TextScreen::cols || !is_digit(s.at(row, col).glyph)) return fallback;
  int value = 0;
  // Stops after the value reaches six digits, so a long run cannot overflow: "1234567" reads as
  // 123456.
  for (; col <= TextScreen::cols && is_digit(s.at(row, col).glyph) && value < 100000; ++col)
    value = value * 10 + (s.at(row, col).glyph - '0');
  return negative ? -value : value;
}

int find_in_row(const TextScreen& s, int row, std::string_view text) {
  // Columns count from 1, which leaves 0 free to mean not found. A text longer than the row never
  // enters the loop.
  for (int col = 1; col + static_cast<int>(text.size()) - 1 <= TextScreen::cols; ++col)
    if (shows(s, row, col, text)) return col;
  return 0;
}

bool row_names(const TextScreen& s, int row, std::string_view name, std::string_view tail,
               int attribute) {
  // An empty name would match any row, since shows() has no character to compare, and the tail
  // alone would then pass.
  if (name.empty() || !shows(s, row, 1, name) ||
      !shows(s, row, 1 + static_cast<int>(name.size()), tail))
    return false;
  return attribute < 0 || s.at(row, 1).attribute == attribute;
}

Screen classify(const TextScreen& s) {
  // With the cursor showing, only the typed prompts are considered; the chooser, the shop and the
  // match are recognised only while it is hidden.
  if (s.cursor_shown) {
    const int row = s.cursor_row;
    if (shows(s, row, 1, "PLAYER ONE'S NAME: ") || shows(s, row, 1, "PLAYER TWO'S NAME: "))
      return Screen::name_prompt;
    if (shows(s, row, 1, "How many to add to ")) return Screen::stat_question;
    if (row == 14 && shows(s, 14, 30, "RESTART? Y/N? ")) return Screen::restart_question;
    return Screen::other;
  }
  if (shows(s, 1, 1, "PLEASE CHOOSE COLOR OF THE CHARACTERS BY USING"))
    return Screen::colour_chooser;
  if (shows(s, 1, 1, "Ironpitbrawler Item Shop")) return Screen::shop;
  if (is_match_screen(s)) return Screen::match;
  return Screen::other;
}

std::string chooser_name(const TextScreen& s, int player) {
  // The name ends at column 19 at the latest, because the preview takes column 20.
  return text_of(s, chooser_row[player - 1], 1, preview_col - 1);
}

int chooser_attribute(const TextScreen& s, int player) {
  const platform::Cell& preview = s.at(chooser_row[player - 1], preview_col);
  // Both players' previews use this same glyph; without it the row holds no colours to read yet.
  if (preview.glyph != glyph::player_two) return -1;
  if (preview.fg() == preview.bg()) return start_attribute[player - 1];
  // A background of 8 shows as black: foreground 8 on it may have been 8 on 8 and reset.
  if (preview.fg() == 8 && preview.bg() == 0) return -1;
  return preview.attribute;
}

Asked asked(const TextScreen& s, Screen screen) {
  switch (screen) {
    case Screen::name_prompt:
      // classify() accepts only two name prompts, so one that is not player one's is player two's.
      return {shows(s, s.cursor_row, 1, "PLAYER ONE'S NAME: ") ? 1 : 2, "", -1};
    case Screen::colour_chooser: {
      // Player one's preview is on row 4 and leaves the cursor on row 5; player two's
      // is on row 5.
      const int player =
          s.cursor_row == 6 || s.at(5, preview_col).glyph == glyph::player_two ? 2 : 1;
      return {player, chooser_name(s, player), -1};
    }
    case Screen::stat_question: {
      // The dialogue's summary above the question names whose points these are.
      int summary = s.cursor_row;
      while (summary >= 1 && find_in_row(s, summary, " you have ") == 0) --summary;
      // If no row above holds the summary, the search ends at row 0 and the result is the empty
      // Asked.
      return named_before(s, summary, " you have ");
    }
    case Screen::shop: return named_before(s, 3, " may buy items now.");
    default: return {};
  }
}

void read_arena(const TextScreen& s, ArenaView& view) {
  // Positions are cleared first so that a player whose glyph is hidden comes out as unknown, not
  // at an old square. The attributes are not cleared and keep the colours last seen.
  view.players[0] = view.players[1] = Square{};
  for (int i = 0; i < arena::squares; ++i) {
    // The same numbering as ArenaView::at() uses: i = 45 is row 45 / 40 + 2 = 3, column 45 % 40 +
    // 2 = 7.
    const Square q = arena::square_of(i);
    const platform::Cell& cell = s.at(q.row, q.col);
    const Thing t = thing_of(cell.glyph);
    view.things[static_cast<std::size_t>(i)] = t;
    if (t == Thing::player_one || t == Thing::player_two) {
      const int p = t == Thing::player_one ? 0 : 1;
      view.players[p] = q;
      view.attributes[p] = cell.attribute;
    }
  }
  for (int p = 0; p < 2; ++p) {
    // Offsets count from the block's first column, so hit points are read from column 16 for
    // player one and 56 for player two.
    const int c = panel_col[p];
    PanelNumbers& n = view.panel[p];
    n.potions = number_at(s, 17, c + 16, 0);
    n.wands = number_at(s, 18, c + 15, 0);
    n.detectors = number_at(s, 19, c + 15, 0);
    n.hit_points = number_at(s, 21, c + 11, 0);
    // Unreadable dexterity and strength count as 18, where the other numbers fall back to 0.
    n.dexterity = number_at(s, 22, c + 10, 18);
    n.strength = number_at(s, 23, c + 9, 18);
  }
}

}  // namespace computer
