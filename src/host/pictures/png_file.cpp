// Writing a screen picture as a PNG file with libpng.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "host/pictures/screen_image.hpp"

namespace host {

bool can_write_png() { return true; }

// The stream and both libpng structs are released on one path below, whether drawing succeeded or
// not; a failure can leave a partial file at the path.
bool write_png(const ScreenImage& image, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Made before setjmp: libpng's error exit must not jump over a destructor.
  std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
  bool ok = false;
  // With no error handlers given, libpng reports an error by jumping back here with a nonzero
  // value, which skips the block. That is why ok is set only after the last call that can jump: it
  // is still false when an error lands.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const platform::Rgb& c = image.at(x, y);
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
  // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed write.
  const bool closed = std::fclose(file) == 0;
  return ok && closed;
}

}  // namespace host
