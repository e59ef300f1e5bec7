// The emulated PC: its screen, the keyboard buffer with its key polls (the script
// first, then the user's keys, then another key source's), the match pace, the random
// generator, the beep and the program's end. The screen is plain data that game code
// writes through the free functions below and front ends only read.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/comforts.hpp"
#include "platform/key_script.hpp"
#include "platform/keyboard.hpp"
#include "platform/pacer.hpp"
#include "platform/screen.hpp"

namespace platform {

class Frontend;

// The machine is its screen (m.text, m.graphics, m.mode), so that it passes as one
// where only the screen is to be seen.
struct Machine : Screen {
  // What it is set up with; restart() keeps these.
  std::string command_line;            // the DOS command line, as typed after the name
  std::vector<std::string> data_dirs;  // where data files are looked for, in order; empty: "."
  Frontend* frontend = nullptr;        // shows the screen and brings keys; may be null in tests
  KeySource* key_source = nullptr;     // types after the script and the user; may be null
  Pacer pacer;                         // holds the passes of a match to their pace
  Comforts comforts;                   // all off: the game as it always was
  // What a run of the program changes.
  Keyboard keyboard;
  ScriptPlayer script;     // keys typed before the user's own (--keys)
  std::uint32_t seed = 0;  // the 24-bit random generator's state
  int empty_polls = 0;     // polls in a row that found no key
  // What the run-time error that ended the program could not do ("PITBRAWL.FNT was
  // not found in ..."), for the user beside the game's own two lines; "" if none.
  std::string failure;
};

// Makes the machine as it was before its first run, typing `script`, for the program
// to run on it again; what it is set up with stays.
void restart(Machine& m, ScriptPlayer script);

// --- text screen -----------------------------------------------------------------
void locate(Machine& m, int row, int col);
void color(Machine& m, int fg, int bg);  // a colour pair
void color(Machine& m, int fg);          // the foreground alone
// Blanks the whole screen in the current colours and puts the cursor at (1, 1).
void cls(Machine& m);
// Prints at the cursor without a line end; wraps past column 80, scrolls past row 25.
void print(Machine& m, std::string_view text);
// Prints, then ends the line.
void print_line(Machine& m, std::string_view text = {});
// Positions the cursor and prints there, without a line end.
void print_at(Machine& m, int row, int col, std::string_view text);
// The number format: " 5 ", "-3 ".
std::string number_text(long value);
// Prints a number in that format without building a string.
void print_number(Machine& m, long value);
// The blank-filled spacing of a given width.
std::string spaces(int count);
// Prints that spacing without building a string (for the passes of a match).
void print_spaces(Machine& m, int count);
// The attribute byte for a colour pair.
constexpr std::uint8_t attribute_of(int fg, int bg) {
  return static_cast<std::uint8_t>(((fg & 16) ? 0x80 : 0) | ((bg & 7) << 4) | (fg & 15));
}

// A locate and a one-character print on each square of a list (anything with row and
// col fields), in the current colours, at the cost of a cell each: the objects of a
// match pass. The cursor ends after the last; a square off the screen stops it there
// as locate does.
template <typename S>
void print_glyph_on_each(Machine& m, const S* squares, int count, std::uint8_t glyph);
// The same for one square.
void print_glyph_at(Machine& m, int row, int col, std::uint8_t glyph);
// A locate and a one-character print, the way every mode and position takes them.
void print_glyph_printing(Machine& m, int row, int col, std::uint8_t glyph);

// Writes n cells that a drawer keeps for itself (the arena objects): cells[i], the glyph
// then the attribute as two bytes in memory order, at place at[i], (row - 1) * 80 +
// col - 1. `rows` must hold every row written. Text mode.
void put_cells(Machine& m, const std::uint16_t* at, const std::uint16_t* cells, std::size_t n,
               std::uint32_t rows);
// Leaves the cursor where printing a character at (row, col) leaves it: (row, col + 1).
void cursor_after(Machine& m, int row, int col);

// The row mask of rows first to last (1-based), as RowMarks has them.
constexpr std::uint32_t row_mask(int first, int last) {
  return ((1u << last) - 1) & ~((1u << (first - 1)) - 1);
}
// The rows written since `keeper` last kept set `set` of the marks (0 to
// RowMarks::sets - 1): every row if another keeper has kept the set since, or the
// screen is not in text mode.
std::uint32_t rows_written(const Screen& s, int set, const void* keeper);
// What was written since `keeper` last kept set `set`, in any mode: the rows as
// rows_written has them, and RowMarks::graphics once anything of the graphics screen was
// written; everything if another keeper has kept the set since. Under an unchanged
// picture it is 0, where rows_written says every row.
std::uint32_t screen_written(const Screen& s, int set, const void* keeper);
// `keeper` has just drawn what it keeps: clears set `set` for it.
void keep_rows(Screen& s, int set, const void* keeper);

// Switches to 80x25 colour text and clears it (also from graphics mode).
void screen_text(Machine& m);

// Capitals for the letters a to z only; every other byte stays as it is (so the
// bytes of an extended key never match a letter).
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
std::string upper(std::string_view text);

// --- keyboard --------------------------------------------------------------------
// "" when no key is waiting, else one key (1 byte, or NUL + scan code). Shows the
// screen to the front end first; a poll after one that found nothing may sleep a
// little waiting for the user (also through the script's idle polls where a user
// watches), never before a key of the script.
std::string inkey(Machine& m);
// Polls until a key comes.
std::string wait_key(Machine& m);
// Fills the keyboard buffer for one poll: the script's next step while it lasts, else
// the user's keys; then the key source's. Ends the program when the user has gone, or,
// for a front end without a user, when the script is used up and no key came.
void collect_keys(Machine& m);
// A pass of the match loop is about to read its key: where a user watches, the screen
// is shown and the pass held to the pace.
void pace(Machine& m);

// --- random generator, clock, beep, end --------------------------------------------
constexpr std::uint32_t seed_modulus = 1u << 24;
// seed = (seed * 214013 + 2531011) mod 2^24; the draw is seed / 2^24, in [0, 1).
double rnd(Machine& m);
void randomize(Machine& m, std::uint32_t seed);
double seconds_since_midnight();
void beep(Machine& m);
// Ends the program with an exit code: the front end shows the last screen and
// restores the user's terminal on the way out.
[[noreturn]] void end_program(Machine& m, int exit_code);

// --- inline definitions ------------------------------------------------------------

inline std::uint32_t rows_written(const Screen& s, int set, const void* keeper) {
  const auto i = static_cast<std::size_t>(set);
  if (s.mode != ScreenMode::text || s.text.marks.keeper[i] != keeper) return RowMarks::all;
  return s.text.marks.written[i] & RowMarks::all;
}

inline std::uint32_t screen_written(const Screen& s, int set, const void* keeper) {
  const auto i = static_cast<std::size_t>(set);
  if (s.text.marks.keeper[i] != keeper) return RowMarks::everything;
  return s.text.marks.written[i];
}

inline void keep_rows(Screen& s, int set, const void* keeper) {
  const auto i = static_cast<std::size_t>(set);
  s.text.marks.written[i] = 0;
  s.text.marks.keeper[i] = keeper;
}

inline void put_cells(Machine& m, const std::uint16_t* at, const std::uint16_t* cells,
                      std::size_t n, std::uint32_t rows) {
  static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>);
  Cell* screen = m.text.cells.data();
  for (std::size_t i = 0; i < n; ++i) std::memcpy(static_cast<void*>(screen + at[i]), cells + i, 2);
  m.text.marks.mark(rows);
}

inline void print_glyph_at(Machine& m, int row, int col, std::uint8_t glyph) {
  if (m.mode != ScreenMode::text || static_cast<unsigned>(row - 1) >= TextScreen::rows ||
      static_cast<unsigned>(col - 1) >= TextScreen::cols) {
    print_glyph_printing(m, row, col, glyph);
    return;
  }
  TextScreen& t = m.text;
  t.at(row, col) = Cell{glyph, attribute_of(t.fg, t.bg)};
  t.marks.mark(1u << (row - 1));
  t.cursor_row = row;
  t.cursor_col = col + 1;
}

inline void cursor_after(Machine& m, int row, int col) {
  m.text.cursor_row = row;
  m.text.cursor_col = col + 1;
}

template <typename S>
void print_glyph_on_each(Machine& m, const S* squares, int count, std::uint8_t glyph) {
  static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>);
  if (count <= 0) return;
  TextScreen& t = m.text;
  if (m.mode != ScreenMode::text) {
    for (int i = 0; i < count; ++i) print_glyph_printing(m, squares[i].row, squares[i].col, glyph);
    return;
  }
  // Each cell in one store; marks gathered in a local: the cells are bytes, which may
  // alias anything.
  const Cell cell{glyph, attribute_of(t.fg, t.bg)};
  std::uint16_t packed;
  std::memcpy(&packed, &cell, sizeof packed);
  std::uint32_t written = 0;
  for (int i = 0; i < count; ++i) {
    const int row = squares[i].row;
    const int col = squares[i].col;
    if (static_cast<unsigned>(row - 1) >= TextScreen::rows ||
        static_cast<unsigned>(col - 1) >= TextScreen::cols) {
      t.marks.mark(written);
      if (i > 0) {
        t.cursor_row = squares[i - 1].row;
        t.cursor_col = squares[i - 1].col + 1;
      }
      print_glyph_printing(m, row, col, glyph);  // throws as locate does
      return;
    }
    void* at = &t.cells[static_cast<std::size_t>((row - 1) * TextScreen::cols + (col - 1))];
    std::memcpy(at, &packed, sizeof packed);
    written |= 1u << (row - 1);
  }
  t.marks.mark(written);
  t.cursor_row = squares[count - 1].row;
  t.cursor_col = squares[count - 1].col + 1;
}

}  // namespace platform
