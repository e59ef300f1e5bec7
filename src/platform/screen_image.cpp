// Rendering the text or graphics screen to RGB pixels, and writing them with libpng.
#include "platform/screen_image.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "platform/font8x8.hpp"
#include "platform/graphics.hpp"

namespace platform {

// Graphics mode gives 320x200, a pixel for a pixel; text mode gives 640x400, with 8x16 pixels to a
// cell. The cursor is not drawn, and a blinking cell shows its glyph steadily.
ScreenImage screen_image(const Machine& m) {
  ScreenImage image;
  if (m.mode == ScreenMode::graphics) {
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
  // Sized in full beforehand, because the cells below do not fill the pixels in row order as the
  // graphics loop does.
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
          // Each of the font's eight rows serves two lines, and bit 7 is the leftmost pixel. For
          // row 2, column 3, x = 1 and y = 5, the pixel is (17, 21) and the test is bits[2] &
          // 0x40.
          image.pixels[static_cast<std::size_t>(py * image.width + px)] =
              (bits[y / 2] & (0x80 >> x)) ? fg : bg;
        }
      }
    }
  }
  return image;
}

// False if the file cannot be opened, written or closed; a failed write leaves what was written so
// far on the disk.
bool write_png(const ScreenImage& image, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Made before setjmp: libpng's error exit must not jump over a destructor.
  std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
  bool ok = false;
  // A libpng error jumps back to this line with a value other than 0, which skips the block,
  // leaves ok false and goes on to the cleanup.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const Rgb& c = image.at(x, y);
        row[static_cast<std::size_t>(x) * 3] = c.r;
        row[static_cast<std::size_t>(x) * 3 + 1] = c.g;
        row[static_cast<std::size_t>(x) * 3 + 2] = c.b;
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, info);
    ok = true;
  }
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  // Closing writes out what is still buffered, so a full disk may show only here. It is done
  // before ok is looked at, so that the file is closed after a failure too.
  const bool closed = std::fclose(file) == 0;
  return ok && closed;
}

}  // namespace platform
