// The 320x200 four-colour graphics screen: mode switch, ports, memory and pixels.
#include "platform/graphics.hpp"

#include <algorithm>

#include "platform/errors.hpp"

namespace platform {

void clear_graphics(Screen& m) {
  m.graphics.memory.fill(0);
  m.graphics.text.fill(0);
  mark_rows_written(m, RowMarks::graphics);
}

// Puts both registers back to the BIOS values, so nothing set by an earlier out_port() lasts into
// the new screen.
void screen_graphics(Screen& m) {
  m.mode = ScreenMode::graphics;
  m.graphics.mode_control = cga::graphics_mode_control;
  m.graphics.colour_select = cga::mode_colour_select;
  clear_graphics(m);
  m.text.cursor_row = 1;
  m.text.cursor_col = 1;
  mark_rows_written(m, RowMarks::everything);
}

// Any other port changes no register. The mode itself stays as it is, so pset() and point() still
// work after the graphics bit is cleared here.
void out_port(Screen& m, int port, std::uint8_t value) {
  if (port == cga::mode_control_port) m.graphics.mode_control = value;
  if (port == cga::colour_select_port) m.graphics.colour_select = value;
  mark_rows_written(m, RowMarks::graphics);
}

// Works in either screen mode, unlike point(); an offset outside the memory reads as 0.
std::uint8_t peek(const Screen& m, int offset) {
  if (offset < 0 || offset >= static_cast<int>(GraphicsScreen::memory_size)) return 0;
  return m.graphics.memory[static_cast<std::size_t>(offset)];
}

void poke(Screen& m, int offset, std::uint8_t value) {
  if (offset < 0 || offset >= static_cast<int>(GraphicsScreen::memory_size)) return;
  m.graphics.memory[static_cast<std::size_t>(offset)] = value;
  mark_rows_written(m, RowMarks::graphics);
}

int point(const Screen& m, int x, int y) {
  if (m.mode != ScreenMode::graphics) throw RuntimeError(error::illegal_function_call);
  if (x < 0 || x >= GraphicsScreen::width || y < 0 || y >= GraphicsScreen::height) return -1;
  return m.graphics.pixel(x, y);
}

void pset(Screen& m, int x, int y, int colour) {
  if (m.mode != ScreenMode::graphics) throw RuntimeError(error::illegal_function_call);
  if (x < 0 || x >= GraphicsScreen::width || y < 0 || y >= GraphicsScreen::height) return;
  const int c = std::clamp(colour, 0, 3);
  auto& byte = m.graphics.memory[static_cast<std::size_t>(cga::pixel_offset(x, y))];
  // For x = 5 the shift is 4: bits 4-5 are cleared and colour 2 goes in as 0x20, the byte's other
  // three pixels unchanged.
  const int shift = cga::pixel_shift(x);
  byte = static_cast<std::uint8_t>((byte & ~(3 << shift)) | (c << shift));
  mark_rows_written(m, RowMarks::graphics);
}

void scroll_graphics(Screen& m) {
  // Pixel rows 8-199 move up to 0-191; the last character row is cleared.
  auto& memory = m.graphics.memory;
  // Goes from the top down so that each row is read before it is overwritten. Rows y and y + 8
  // share parity, so a copy stays within one half of the memory: row 8 at offset 320 goes to 0.
  for (int y = 0; y < GraphicsScreen::height; ++y) {
    const auto to = memory.begin() + cga::row_offset(y);
    if (y + 8 < GraphicsScreen::height) {
      const auto from = memory.begin() + cga::row_offset(y + 8);
      std::copy(from, from + cga::bytes_per_row, to);
    } else {
      std::fill(to, to + cga::bytes_per_row, 0);
    }
  }
  // The text grid moves up one row of cells with the pixels, so it still matches what is drawn.
  auto& t = m.graphics.text;
  std::copy(t.begin() + GraphicsScreen::text_cols, t.end(), t.begin());
  std::fill(t.end() - GraphicsScreen::text_cols, t.end(), 0);
  mark_rows_written(m, RowMarks::graphics);
}

}  // namespace platform
