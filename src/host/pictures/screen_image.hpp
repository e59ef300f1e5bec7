// The screen as a still picture, as the adapter's monitor shows it, and as a PNG file:
// text mode 640x400 (8x8 cells, each pixel row doubled), graphics mode 320x200. The
// drawing itself is the window's picture; this only takes one frame of it.
#pragma once

#include <string>
#include <vector>

#include "platform/machine.hpp"
#include "platform/palette.hpp"

namespace host {

struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<platform::Rgb> pixels;  // row by row from the top
  const platform::Rgb& at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y * width + x)];
  }
};

// The frame where blinking characters and the cursor (while shown) are in their visible
// half.
ScreenImage screen_image(platform::ScreenMode mode, const platform::TextScreen& text,
                         const platform::GraphicsScreen& graphics);

// Writes the picture as an 8-bit RGB PNG; false when it cannot be written.
bool write_png(const ScreenImage& image, const std::string& path);
// False in a build without libpng, where write_png always fails.
bool can_write_png();

}  // namespace host
