// What the adapter shows, pixel by pixel, worked out directly from the machine's screen:
// the reference the window's picture is compared with.
#pragma once

#include <cstdint>

#include "platform/font8x8.hpp"
#include "platform/machine.hpp"
#include "platform/palette.hpp"

namespace window_tests {

inline std::uint32_t rgb_of(platform::Rgb c) {
  return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

// The colour (0xRRGGBB) of picture pixel (x, y), 0 <= x < 640, 0 <= y < 400, of a text
// screen without cursor, blinking characters in their `on` or `off` half.
inline std::uint32_t expected_text_pixel(const platform::Machine& m, int x, int y, bool on) {
  const platform::Cell c = m.text.at(y / 16 + 1, x / 8 + 1);
  const bool lit = (platform::font8x8_glyph(c.glyph)[(y % 16) / 2] >> (7 - x % 8)) & 1;
  const bool hidden = c.blinks() && !on;
  return rgb_of(platform::text_rgb(lit && !hidden ? c.fg() : c.bg()));
}

// The same for the 320x200 graphics screen, each pixel a 2x2 block.
inline std::uint32_t expected_graphics_pixel(const platform::Machine& m, int x, int y) {
  const int value = m.graphics.pixel(x / 2, y / 2);
  return rgb_of(
      platform::text_rgb(platform::graphics_palette(m.graphics)[static_cast<std::size_t>(value)]));
}

// A text screen that uses every glyph, colour pair and blink.
inline void fill_test_screen(platform::Machine& m) {
  for (int i = 0; i < platform::TextScreen::rows * platform::TextScreen::cols; ++i)
    m.text.cells[i] = {static_cast<std::uint8_t>(i * 7),
                       static_cast<std::uint8_t>(i * 13 + i / 80)};
}

// The title screen's registers over a picture that uses all four pixel values in
// both row banks.
inline void fill_test_graphics(platform::Machine& m) {
  m.mode = platform::ScreenMode::graphics;
  m.graphics.mode_control = 0x0E;
  m.graphics.colour_select = 0x2F;
  for (std::size_t i = 0; i < m.graphics.memory.size(); ++i)
    m.graphics.memory[i] = static_cast<std::uint8_t>(i * 37 + (i >> 8));
}

}  // namespace window_tests
