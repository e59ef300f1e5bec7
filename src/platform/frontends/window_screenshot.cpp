// Screenshot files: their names and the PNG writer (libpng).
#include "platform/frontends/window_screenshot.hpp"

#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace platform {
namespace {

bool taken(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

// The stamp has one-second steps, so another shot within the same second gets -2, then -3, until a
// name is free. The name has no folder, so it is looked up in the current one.
std::string screenshot_name() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = std::string("ironpitbrawler-") + stamp;
  std::string name = base + ".png";
  for (int n = 2; taken(name); ++n) name = base + "-" + std::to_string(n) + ".png";
  return name;
}

bool write_png(const std::string& path, const std::uint32_t* pixels, int width, int height) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Allocated before setjmp(), so a libpng error jumping back there skips no destructor and the
  // row is still freed.
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  bool ok = png != nullptr && info != nullptr;
  // setjmp() returns 0 at first; an error in the calls below returns here with a non-zero value.
  if (ok && setjmp(png_jmpbuf(png)) != 0) {
    ok = false;  // libpng reported an error (disk full and the like)
  } else if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* src = pixels + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        // Takes red, green and blue from 0xRRGGBB and drops the top byte: 0x00AA5500 is stored as
        // AA, 55, 00.
        row[3 * x] = static_cast<png_byte>(src[x] >> 16);
        row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
        row[3 * x + 2] = static_cast<png_byte>(src[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr);
  // Closing flushes the last buffered bytes, so a full disk may show only here; the failed file is
  // then removed.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace platform
