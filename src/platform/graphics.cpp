// The 320x200 four-colour graphics screen: mode switch, ports, memory and pixels.
#include "platform/graphics.hpp"

#include <algorithm>

#include "platform/errors.hpp"

namespace platform {
namespace {

// Byte offset of pixel (x, y) in the interleaved screen memory.
int pixel_offset(int x, int y) { return 0x2000 * (y & 1) + 80 * (y >> 1) + (x >> 2); }
int pixel_shift(int x) { return 6 - 2 * (x & 3); }

}  // namespace

void clear_graphics(Machine& m) {
  m.graphics.memory.fill(0);
  m.graphics.text.fill(0);
}

void screen_graphics(Machine& m) {
  m.mode = ScreenMode::graphics;
  m.graphics.mode_control = 0x2A;
  m.graphics.colour_select = 0x30;
  clear_graphics(m);
  m.text.cursor_row = 1;
  m.text.cursor_col = 1;
}

void out_port(Machine& m, int port, std::uint8_t value) {
  if (port == 0x3D8) m.graphics.mode_control = value;
  if (port == 0x3D9) m.graphics.colour_select = value;
}

std::uint8_t peek(const Machine& m, int offset) {
  if (offset < 0 || offset >= static_cast<int>(GraphicsScreen::memory_size)) return 0;
  return m.graphics.memory[static_cast<std::size_t>(offset)];
}

void poke(Machine& m, int offset, std::uint8_t value) {
  if (offset < 0 || offset >= static_cast<int>(GraphicsScreen::memory_size)) return;
  m.graphics.memory[static_cast<std::size_t>(offset)] = value;
}

int point(const Machine& m, int x, int y) {
  if (m.mode != ScreenMode::graphics) throw RuntimeError(error::illegal_function_call);
  if (x < 0 || x >= GraphicsScreen::width || y < 0 || y >= GraphicsScreen::height) return -1;
  return (m.graphics.memory[static_cast<std::size_t>(pixel_offset(x, y))] >> pixel_shift(x)) & 3;
}

void pset(Machine& m, int x, int y, int colour) {
  if (m.mode != ScreenMode::graphics) throw RuntimeError(error::illegal_function_call);
  if (x < 0 || x >= GraphicsScreen::width || y < 0 || y >= GraphicsScreen::height) return;
  const int c = std::clamp(colour, 0, 3);
  auto& byte = m.graphics.memory[static_cast<std::size_t>(pixel_offset(x, y))];
  const int shift = pixel_shift(x);
  byte = static_cast<std::uint8_t>((byte & ~(3 << shift)) | (c << shift));
}

void scroll_graphics(Machine& m) {
  // Pixel rows 8-199 move up to 0-191; the last character row is cleared.
  for (int y = 0; y < GraphicsScreen::height; ++y) {
    for (int xb = 0; xb < 80; ++xb) {
      const int to = 0x2000 * (y & 1) + 80 * (y >> 1) + xb;
      const int from_y = y + 8;
      m.graphics.memory[static_cast<std::size_t>(to)] =
          from_y < GraphicsScreen::height
              ? m.graphics.memory[static_cast<std::size_t>(0x2000 * (from_y & 1) + 80 * (from_y >> 1) + xb)]
              : 0;
    }
  }
  auto& t = m.graphics.text;
  std::copy(t.begin() + GraphicsScreen::text_cols, t.end(), t.begin());
  std::fill(t.end() - GraphicsScreen::text_cols, t.end(), 0);
}

}  // namespace platform
