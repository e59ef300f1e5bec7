// Printing on the graphics screen: each character fills its 8x8 cell of the 40x25 grid
// (glyph pixels in the colour, the rest in colour 0) and is kept in the text grid.
#include "platform/font8x8.hpp"
#include "platform/graphics.hpp"

namespace platform {

void draw_graphics_char(Screen& m, int row, int col, std::uint8_t glyph, int colour) {
  m.graphics.text[static_cast<std::size_t>((row - 1) * GraphicsScreen::text_cols + (col - 1))] =
      glyph;
  mark_rows_written(m, RowMarks::graphics);
  const std::uint8_t* bits = font8x8_glyph(glyph);
  const int left = (col - 1) * 8;
  const int top = (row - 1) * 8;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pset(m, left + x, top + y, (bits[y] & (0x80 >> x)) ? colour : 0);
}

}  // namespace platform
