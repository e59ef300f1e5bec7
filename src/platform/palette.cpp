#include "platform/palette.hpp"

namespace platform {

Rgb text_rgb(int colour) {
  const int c = colour & 15;
  if (c == 6) return {0xAA, 0x55, 0x00};
  const int i = (c & 8) ? 0x55 : 0;
  auto channel = [&](int bit) { return static_cast<std::uint8_t>(((c & bit) ? 0xAA : 0) + i); };
  return {channel(4), channel(2), channel(1)};
}

std::array<int, 4> graphics_palette(const GraphicsScreen& g) {
  const int background = g.colour_select & 0x0F;
  const int bright = (g.colour_select & 0x10) ? 8 : 0;
  std::array<int, 3> fg;
  if (g.mode_control & 0x04) {
    fg = {3, 4, 7};  // colour burst off: cyan, red, light grey
  } else if (g.colour_select & 0x20) {
    fg = {3, 5, 7};
  } else {
    fg = {2, 4, 6};
  }
  return {background, fg[0] + bright, fg[1] + bright, fg[2] + bright};
}

}  // namespace platform
