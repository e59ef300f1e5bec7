// The four colours of 320x200 mode from the two registers.
#include "platform/palette.hpp"

#include "platform/cga.hpp"
#include "platform/colours.hpp"

namespace platform {

std::array<int, 4> graphics_palette(const GraphicsScreen& g) {
  const int background = g.colour_select & cga::select_bit::background;
  // Raises the three foreground colours only, never the background: brown, 6, becomes 14.
  const int bright = (g.colour_select & cga::select_bit::bright) ? 8 : 0;
  std::array<int, 3> fg;
  // Tested before the palette bit, which therefore has no effect on the colours while the burst is
  // off.
  if (g.mode_control & cga::mode_bit::colour_burst_off) {
    fg = {colour::cyan, colour::red, colour::white};
  } else if (g.colour_select & cga::select_bit::palette_1) {
    fg = {colour::cyan, colour::magenta, colour::white};
  } else {
    fg = {colour::green, colour::red, colour::brown};
  }
  return {background, fg[0] + bright, fg[1] + bright, fg[2] + bright};
}

}  // namespace platform
