// The pixel walk shared by the font and pattern routines: a box of cells, each cell a
// block of hscale x vscale pixels, visited row by row from the top, left to right.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/graphics.hpp"

namespace lettering {

// Calls visit(px, py, k, r) for every pixel of the box on the screen, with the 1-based
// cell (k, r) it belongs to. Pixels off the screen are skipped: there they would read
// -1 and be left unwritten anyway. A limit of 0 or less gives no pixels; in text mode
// the first pixel read fails with error 5, wherever the box lies.
template <typename Visit>
void for_each_box_pixel(const platform::Machine& m, int vscale, int hscale, int x, int y, int width,
                        int height, Visit&& visit) {
  using platform::GraphicsScreen;
  if (vscale <= 0 || hscale <= 0 || width <= 0 || height <= 0) return;
  if (m.mode != platform::ScreenMode::graphics) platform::point(m, x, y);
  const long right = static_cast<long>(x) + static_cast<long>(width) * hscale;
  const long bottom = static_cast<long>(y) + static_cast<long>(height) * vscale;
  const int x0 = std::max(x, 0);
  const int y0 = std::max(y, 0);
  const int x1 = static_cast<int>(std::min<long>(right, GraphicsScreen::width));
  const int y1 = static_cast<int>(std::min<long>(bottom, GraphicsScreen::height));
  for (int py = y0; py < y1; ++py) {
    const int r = (py - y) / vscale + 1;
    for (int px = x0; px < x1; ++px) visit(px, py, (px - x) / hscale + 1, r);
  }
}

// x + step, held at the 16-bit bounds rather than wrapping.
inline void advance(std::int16_t& x, long step) {
  const long v = static_cast<long>(x) + step;
  x = static_cast<std::int16_t>(std::clamp<long>(v, std::numeric_limits<std::int16_t>::min(),
                                                 std::numeric_limits<std::int16_t>::max()));
}

// Upper case for the letters a to z only.
inline int upper_code(char c) { return static_cast<unsigned char>(platform::upper(c)); }

}  // namespace lettering
