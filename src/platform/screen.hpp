// The PC's screen as the adapter holds it: the mode, the 80x25 text cells and cursor,
// the 320x200 graphics memory and the adapter's two registers. Plain data: the game
// writes it through the machine, front ends and the computer player only read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/cga.hpp"

namespace platform {

// One character cell of the text screen: a code page 437 glyph and its attribute
// (bit 7 blink, bits 4-6 background, bits 0-3 foreground).
struct Cell {
  std::uint8_t glyph = 0x20;
  std::uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
  int fg() const { return attribute & 0x0F; }
  int bg() const { return (attribute >> 4) & 0x07; }
  bool blinks() const { return (attribute & 0x80) != 0; }
};

// Which rows of the text screen were written since a keeper of rows last drew them, in
// a few sets, one per keeper: every write to a row (cells, cls, scroll, a change of
// mode, a screen taken from elsewhere) sets its bit (row - 1) in every set, and every
// write to the graphics screen (pixels, its characters, its registers) sets the bit
// `graphics`. A copy starts with everything written. The sets taken: 0-2 the match's
// drawers, 3 the network's screen feeds, the last the recordings' row checks.
struct RowMarks {
  static constexpr int sets = 8;
  static constexpr std::uint32_t all = (1u << 25) - 1;
  static constexpr std::uint32_t graphics = 1u << 25;
  static constexpr std::uint32_t everything = all | graphics;
  std::array<std::uint32_t, sets> written;
  std::array<const void*, sets> keeper{};  // who kept each set last

  RowMarks() { written.fill(everything); }
  RowMarks(const RowMarks&) : RowMarks() {}
  RowMarks& operator=(const RowMarks&) {
    written.fill(everything);
    keeper.fill(nullptr);
    return *this;
  }
  void mark(std::uint32_t rows) {  // every set in one wide or
    using Lanes = std::uint32_t __attribute__((vector_size(sizeof(std::uint32_t) * sets)));
    Lanes w;
    std::memcpy(&w, written.data(), sizeof w);
    w |= rows;
    std::memcpy(written.data(), &w, sizeof w);
  }
};

struct TextScreen {
  static constexpr int rows = 25;
  static constexpr int cols = 80;
  std::array<Cell, rows * cols> cells{};
  int cursor_row = 1;         // 1-based
  int cursor_col = 1;         // 1-based; 81 after printing in column 80 (wrap pending)
  int fg = 7;                 // the colour pair as last set: foreground 0-31 (16-31 blink)
  int bg = 0;                 // background 0-15, shown by its three low bits
  bool cursor_shown = false;  // true while a line is being typed
  static constexpr std::uint32_t all_rows = RowMarks::all;
  RowMarks marks;

  Cell& at(int row, int col) { return cells[(row - 1) * cols + (col - 1)]; }
  const Cell& at(int row, int col) const { return cells[(row - 1) * cols + (col - 1)]; }
};

// The colour graphics adapter's 320x200 four-colour mode: 16 KiB of screen memory
// (segment B800h, laid out as cga.hpp says) and the two registers that decide what the
// four pixel values look like.
struct GraphicsScreen {
  static constexpr int width = cga::width;
  static constexpr int height = cga::height;
  static constexpr std::size_t memory_size = cga::memory_size;
  static constexpr int text_cols = 40;  // characters printed in graphics mode
  static constexpr int text_rows = 25;
  std::array<std::uint8_t, memory_size> memory{};
  // The last bytes written to ports 3D8h and 3D9h.
  std::uint8_t mode_control = cga::graphics_mode_control;
  std::uint8_t colour_select = cga::mode_colour_select;
  // The characters printed on the graphics screen (they are also drawn into the
  // pixels); kept for the screen dump and the exit echo.
  std::array<std::uint8_t, text_cols * text_rows> text{};

  int pixel(int x, int y) const {  // 0-3; x and y on the screen
    return cga::pixel_in_byte(memory[static_cast<std::size_t>(cga::pixel_offset(x, y))], x);
  }
};

enum class ScreenMode { text, graphics };

// What is showing: in graphics mode the pixels, with the text screen's cursor and
// colours still the ones printing uses.
struct Screen {
  TextScreen text;
  GraphicsScreen graphics;
  ScreenMode mode = ScreenMode::text;
};

// The columns of the screen showing: 80 in text mode, 40 in graphics mode.
int screen_cols(const Screen& s);
// The rows of the screen showing (25 in both modes).
int screen_rows(const Screen& s);
// The glyph at (row, col), 1-based, of the screen showing (the text grid in graphics).
std::uint8_t shown_glyph(const Screen& s, int row, int col);

// Marks rows written other than through the machine's printing (RowMarks::graphics:
// the graphics screen).
inline void mark_rows_written(Screen& s, std::uint32_t rows) { s.text.marks.mark(rows); }

}  // namespace platform
