// The screen as RGB pixels, taken from the window's own picture of it.
#include "host/pictures/screen_image.hpp"

#include "host/pictures/picture.hpp"

namespace host {

using namespace platform;

ScreenImage screen_image(ScreenMode mode, const TextScreen& text, const GraphicsScreen& graphics) {
  picture::Picture shown;
  shown.update(mode, text, graphics, picture::BlinkPhase{});
  // The picture doubles graphics pixels into 2x2 blocks; the image keeps one of each.
  const int step = mode == ScreenMode::graphics ? 2 : 1;
  ScreenImage image;
  image.width = picture::picture_width / step;
  image.height = picture::picture_height / step;
  image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* row =
        shown.pixels() + static_cast<std::size_t>(y) * step * picture::picture_width;
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t px = row[x * step];
      image.pixels.push_back({static_cast<std::uint8_t>(px >> 16),
                              static_cast<std::uint8_t>(px >> 8), static_cast<std::uint8_t>(px)});
    }
  }
  return image;
}

}  // namespace host
