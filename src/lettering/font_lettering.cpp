// GETPIXEL, the cell rule and the font routines VARXY, GRWXY, VARFNTXY, VARGRWXY.
#include "lettering/font_lettering.hpp"

#include "lettering/box_pixels.hpp"
#include "platform/errors.hpp"
#include "platform/graphics.hpp"

namespace lettering {

void GETPIXEL(const platform::Machine& m, i16 x, i16 y, i16& colour) {
  colour = static_cast<i16>(platform::point(m, x, y));
}

void GRWXY(platform::Machine& m, i16 vscale, i16 hscale, i16 x, i16 y, i16 width, i16 height,
           i16 fg, i16 bg, std::string_view ch, i16 slot, const FontTable& table) {
  if (ch.empty()) throw platform::RuntimeError(platform::error::illegal_function_call);
  // Codes without a glyph point outside glyphs 1-59, at rows the loaders never fill
  // or outside the table: such a character leaves the screen as it is.
  const int glyph = upper_code(ch.front()) - 31;
  for_each_box_pixel(m, vscale, hscale, x, y, width, height, [&](int px, int py, int k, int r) {
    i16 c = 0;
    GETPIXEL(m, static_cast<i16>(px), static_cast<i16>(py), c);
    const char cell = table.cell(slot, glyph, r, k);
    if (cell == '1' && c != fg) {
      platform::pset(m, px, py, fg);
    } else if (cell == '0' && c != bg) {
      platform::pset(m, px, py, bg);
    }
  });
}

void VARXY(platform::Machine& m, i16 x, i16 y, i16 width, i16 height, i16 fg, i16 bg,
           std::string_view ch, i16 slot, const FontTable& table) {
  GRWXY(m, 1, 1, x, y, width, height, fg, bg, ch, slot, table);
}

void VARFNTXY(platform::Machine& m, i16 y, i16& x, i16 width, i16 height, i16 fg, i16 bg,
              std::string_view text, i16 slot, const FontTable& table) {
  const std::size_t length = text.size();
  for (std::size_t i = 0; i < length; ++i) {
    VARXY(m, x, y, width, height, fg, bg, text.substr(i, 1), slot, table);
    advance(x, width);
  }
}

void VARGRWXY(platform::Machine& m, i16 vscale, i16 hscale, i16 y, i16& x, i16 width, i16 height,
              i16 fg, i16 bg, std::string_view text, i16 slot, const FontTable& table) {
  const std::size_t length = text.size();
  for (std::size_t i = 0; i < length; ++i) {
    GRWXY(m, vscale, hscale, x, y, width, height, fg, bg, text.substr(i, 1), slot, table);
    advance(x, static_cast<long>(hscale) * width);
  }
}

}  // namespace lettering
