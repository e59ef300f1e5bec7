// PATGRW and PATGRWXY.
#include "lettering/pattern_lettering.hpp"

#include "lettering/box_pixels.hpp"
#include "lettering/font_lettering.hpp"
#include "platform/errors.hpp"
#include "platform/graphics.hpp"

namespace lettering {

void PATGRW(platform::Machine& m, i16 vscale, i16 hscale, i16 x, i16 y, i16 width, i16 height,
            std::string_view ch, i16 slot, const PatternTable& table) {
  if (ch.empty()) throw platform::RuntimeError(platform::error::illegal_function_call);
  // "A" (65) gives 1. A blank gives -32, which no table holds, so its box is painted 0 rather than
  // left alone.
  const int letter = upper_code(ch.front()) - 64;
  for_each_box_pixel(m, vscale, hscale, x, y, width, height, [&](int px, int py, int k, int r) {
    i16 c = 0;
    GETPIXEL(m, static_cast<i16>(px), static_cast<i16>(py), c);
    const char cell = table.cell(slot, letter, r, k);
    // The '\0' that cell() returns for a missing cell also ends up as 0 here.
    const i16 value = cell >= '0' && cell <= '9' ? static_cast<i16>(cell - '0') : 0;
    if (c != value) platform::pset(m, px, py, value);
  });
}

void PATGRWXY(platform::Machine& m, i16 vscale, i16 hscale, i16 y, i16 x, i16 width, i16 height,
              std::string_view text, i16 slot, const PatternTable& table) {
  // The pen moves in a local copy, held at 32767 by advance(): hscale 2 and width 16 step it by
  // 32. Each one-character piece is non-empty, so PATGRW's empty check never fires from here, and
  // an empty text draws nothing.
  i16 own_x = x;
  const i16 own_y = y;
  const std::size_t length = text.size();
  for (std::size_t i = 0; i < length; ++i) {
    PATGRW(m, vscale, hscale, own_x, own_y, width, height, text.substr(i, 1), slot, table);
    advance(own_x, static_cast<long>(hscale) * width);
  }
}

}  // namespace lettering
