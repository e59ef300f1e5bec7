// Rendering the text or graphics screen to RGB pixels.
#include "host/screen_image.hpp"

#include "platform/font8x8.hpp"
#include "platform/graphics.hpp"

namespace host {

using namespace platform;

ScreenImage screen_image(const Screen& m) {
  ScreenImage image;
  if (m.mode == ScreenMode::graphics) {
    // Pixel values index this palette, which gives the colour number that text_rgb turns into RGB.
    const std::array<int, 4> palette = graphics_palette(m.graphics);
    image.width = GraphicsScreen::width;
    image.height = GraphicsScreen::height;
    image.pixels.reserve(static_cast<std::size_t>(image.width * image.height));
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        image.pixels.push_back(text_rgb(palette[static_cast<std::size_t>(point(m, x, y))]));
    return image;
  }
  image.width = TextScreen::cols * 8;
  image.height = TextScreen::rows * 16;
  // Sized up front because cells are filled block by block, not in the row order that push_back
  // relies on above.
  image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
  for (int row = 1; row <= TextScreen::rows; ++row) {
    for (int col = 1; col <= TextScreen::cols; ++col) {
      const Cell& cell = m.text.at(row, col);
      const Rgb fg = text_rgb(cell.fg());
      const Rgb bg = text_rgb(cell.bg());
      const std::uint8_t* bits = font8x8_glyph(cell.glyph);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
          const int px = (col - 1) * 8 + x;
          const int py = (row - 1) * 16 + y;
          // Halving y draws each of the glyph's 8 rows twice, and bit 7 is the leftmost pixel. For
          // row 2, column 3, x = 1, y = 5, the pixel is (17, 21) and the test is bits[2] & 0x40.
          // The blink bit plays no part here, so the glyph is drawn in either case.
          image.pixels[static_cast<std::size_t>(py * image.width + px)] =
              (bits[y / 2] & (0x80 >> x)) ? fg : bg;
        }
      }
    }
  }
  return image;
}

}  // namespace host
