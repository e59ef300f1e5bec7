// The one record of all game state: both players, the four arena object lists with
// their counts, the match loop's counters; plus the glyphs, colours and screen map
// of the match screen.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace match {

using i16 = std::int16_t;

// Adds to a 16-bit field, stopping at the 16-bit bounds instead of wrapping.
constexpr i16 saturate(long value) {
  if (value > std::numeric_limits<i16>::max()) return std::numeric_limits<i16>::max();
  if (value < std::numeric_limits<i16>::min()) return std::numeric_limits<i16>::min();
  return static_cast<i16>(value);
}
constexpr void add_to(i16& field, long amount) {
  field = saturate(static_cast<long>(field) + amount);
}

struct Player {
  i16 row = 0;       // screen row of the player's square, 2-11 during a match
  i16 col = 0;       // screen column, 2-41 during a match
  i16 prev_row = 0;  // the square when the last key was read in the match loop
  i16 prev_col = 0;
  i16 strength = 0;
  i16 dexterity = 0;
  i16 hit_points = 0;
  i16 max_hit_points = 0;
  i16 credits = 0;
  std::string name;
  std::string title;  // rank title, always ending in a blank
  i16 glyph = 0;      // code page 437 character that shows the player
  i16 fg = 0;         // the player's colour pair
  i16 bg = 0;
  i16 stun = 0;  // match-loop passes left during which movement and attack keys are ignored
  i16 wins = 0;
  float win_percent = 0;
  i16 potions = 0;
  i16 wands = 0;
  i16 detectors = 0;
};

struct Square {
  i16 row = 0;
  i16 col = 0;
};

struct Trap {
  i16 row = 0;
  i16 col = 0;
  i16 revealed = 0;  // 0 hidden, 1 sprung
};

constexpr int list_room = 100;  // entries 1 to 100 of each object list

// What the passes of the match loop drew that stays as it is while nothing changes it:
// the panel's changing lines, the blank message row, the arena objects. A pass draws
// them again only where what they show or the rows under them have changed (the
// screen's row marks). A copy has drawn nothing.
struct KeptDrawing {
  // Which set of the screen's row marks each keeps.
  static constexpr int panel_marks = 0, message_marks = 1, object_marks = 2;

  // A reference for tests and benchmarks: every pass draws everything, a positioned
  // print at a time.
  bool full_redraw = false;

  const void* panel_on = nullptr;  // the machine the panel lines were drawn on; null: none
  static constexpr std::size_t panel_values = 10;
  std::array<i16, panel_values> panel{};  // per player: hit points, their most, the items
  int panel_end_col = 0;                  // where drawing the lines left the cursor

  const void* blank_on = nullptr;  // the machine whose message row was blanked; null: none
  std::uint8_t blank_attribute = 0;

  // The objects as last drawn: the entries in use of each list then (traps: of the
  // first t) and the cells they left, row by row.
  struct Objects {
    const void* on = nullptr;  // the machine; null: none
    int snares = 0, walls = 0, warps = 0, traps = 0;
    std::array<Square, list_room> snare_list, wall_list, warp_list;
    std::array<Trap, list_room> trap_list;
    static constexpr std::size_t room = 4 * list_room;
    std::array<std::uint16_t, room> at;    // the cells' places, (row - 1) * 80 + col - 1
    std::array<std::uint16_t, room> cell;  // glyph, then attribute, in memory order
    std::array<std::uint16_t, 26> first;   // row r's cells: first[r - 1] to first[r] - 1
    std::uint32_t rows = 0;                // the rows holding objects, as row marks
    int fg = -1;                           // the colour left in effect; -1: none drawn
    int cursor_row = 0, cursor_col = 0;    // where the last object left the cursor
  } objects;

  KeptDrawing() = default;
  KeptDrawing(const KeptDrawing& other) : full_redraw(other.full_redraw) {}
  KeptDrawing& operator=(const KeptDrawing& other) {
    panel_on = blank_on = objects.on = nullptr;
    full_redraw = other.full_redraw;
    return *this;
  }
};

struct GameState {
  std::array<Player, 3> players{};  // players[1] and players[2]; [0] unused
  std::array<Square, list_room + 1> snares{};
  std::array<Square, list_room + 1> walls{};
  std::array<Square, list_room + 1> warps{};
  std::array<Trap, list_room + 1> traps{};
  i16 snare_count = 0;
  i16 wall_count = 0;
  i16 warp_count = 0;
  i16 trap_count = 0;
  i16 games_completed = 0;
  i16 last_mover = 0;       // 0, 1 or 2: whose movement or attack key was handled last
  i16 message_timer = 0;    // key presses left before the message row is blanked
  std::string pressed_key;  // this pass's key poll: 0, 1 or 2 characters
  i16 skip_title = 0;
  KeptDrawing kept;  // what the match loop's passes drew, to leave alone while it stands

  Player& player(int p) { return players[static_cast<std::size_t>(p)]; }
  const Player& player(int p) const { return players[static_cast<std::size_t>(p)]; }
};

// The other player of p.
constexpr int other(int p) { return 3 - p; }

// Two squares are the same when both row and column are equal.
template <typename A, typename B>
constexpr bool same_square(const A& a, const B& b) {
  return a.row == b.row && a.col == b.col;
}

// The entries of an object list that a count puts in use; never more than it holds.
constexpr int in_use(int count) { return count < 0 ? 0 : count > list_room ? list_room : count; }

namespace glyph {
constexpr int player_one = 1;  // ☺
constexpr int player_two = 2;  // ☻
constexpr int floor = 250;     // ·
constexpr int snare = 24;      // ↑
constexpr int wall = 219;      // █
constexpr int warp = 168;      // ¿
constexpr int trap = 254;      // ■
}  // namespace glyph

// The screen map of the match screen (1-based rows and columns).
namespace arena {
constexpr int frame_top = 1, frame_bottom = 12, frame_left = 1, frame_right = 42;
constexpr int first_row = 2, last_row = 11, first_col = 2, last_col = 41;
constexpr int legend_col = 45;
constexpr int start_row_one = 2, start_col_one = 2;
constexpr int start_row_two = 11, start_col_two = 41;
}  // namespace arena

namespace screen_row {
constexpr int games_completed = 13;
constexpr int message = 14;
constexpr int rule = 15;
constexpr int panel_first = 16;
constexpr int panel_last = 23;
}  // namespace screen_row

namespace panel {
constexpr int col_one = 5;   // player one's block
constexpr int col_two = 45;  // player two's block
}  // namespace panel

// The caps that the match end grows the counts to, and their first values.
namespace counts {
constexpr int snare_first = 5, wall_first = 5, warp_first = 1, trap_first = 2;
constexpr int snare_cap = 30, wall_cap = 30, warp_cap = 10, trap_cap = 10;
}  // namespace counts

}  // namespace match
