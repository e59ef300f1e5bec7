// Printing on the graphics screen: characters kept in the 40x25 text grid.
// (The 8x8 drawing into the pixels comes with the font.)
#include "platform/graphics.hpp"

namespace platform {

void draw_graphics_char(Machine& m, int row, int col, std::uint8_t glyph, int /*colour*/) {
  m.graphics.text[static_cast<std::size_t>((row - 1) * GraphicsScreen::text_cols + (col - 1))] =
      glyph;
}

}  // namespace platform
