// The screen as a picture, as the adapter's monitor shows it, and as a PNG file: text
// mode 640x400 (8x8 cells, each pixel row doubled), graphics mode 320x200.
#pragma once

#include <string>
#include <vector>

#include "platform/palette.hpp"
#include "platform/screen.hpp"

namespace host {

struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<platform::Rgb> pixels;  // row by row from the top
  const platform::Rgb& at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y * width + x)];
  }
};

// Blinking characters are drawn in their visible phase.
ScreenImage screen_image(const platform::Screen& m);

// Writes the picture as an 8-bit RGB PNG; false when it cannot be written.
bool write_png(const ScreenImage& image, const std::string& path);
// False in a build without libpng, where write_png always fails.
bool can_write_png();

}  // namespace host
