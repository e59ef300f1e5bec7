// Screenshot files: their names, and the picture handed to the PNG writer.
#include "frontends/window/screenshot.hpp"

#include <sys/stat.h>

#include <ctime>

#include "host/pictures/picture.hpp"
#include "host/pictures/screen_image.hpp"

namespace host::frontends::window {

using namespace platform;
using namespace host::picture;
namespace {

// Anything stat finds under the name counts, a folder as well as a file.
bool taken(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string screenshot_name() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The stamp takes 15 characters and the closing zero, so it fits.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = std::string("ironpitbrawler-") + stamp;
  std::string name = base + ".png";
  // Each try starts again from `base`, so -3 replaces -2 and is not added to it. The name is only
  // tested, not reserved: the file appears when write_screenshot() runs.
  for (int n = 2; taken(name); ++n) name = base + "-" + std::to_string(n) + ".png";
  return name;
}

// `pixels` must hold a full picture, width times height values without gaps between rows.
bool write_screenshot(const std::string& path, const std::uint32_t* pixels) {
  ScreenImage image;
  image.width = picture_width;
  image.height = picture_height;
  image.pixels.resize(static_cast<std::size_t>(picture_width) * picture_height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = {static_cast<std::uint8_t>(pixels[i] >> 16),
                       static_cast<std::uint8_t>(pixels[i] >> 8),
                       static_cast<std::uint8_t>(pixels[i])};
  return write_png(image, path);
}

}  // namespace host::frontends::window
