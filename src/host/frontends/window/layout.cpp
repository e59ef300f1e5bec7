// Fitting the picture into the window.
#include "host/frontends/window/layout.hpp"

#include <algorithm>
#include <cstdlib>

#include "host/picture/picture.hpp"

namespace host::frontends::window {

using namespace platform;
using namespace host::picture;

WindowSettings window_settings(const std::vector<std::string>& args) {
  WindowSettings s;
  for (const std::string& arg : args) {
    if (arg == "--aspect") {
      s.aspect = true;
    } else if (arg == "--scaling=integer") {
      s.integer = true;
    } else if (arg == "--fullscreen") {
      s.fullscreen = true;
    } else if (arg.rfind("--scale=", 0) == 0) {
      // The 8 skips the length of "--scale=". Text that is no number reads as 0 and becomes 1, and
      // 40 becomes 16.
      s.scale = std::clamp(std::atoi(arg.c_str() + 8), 1, 16);  // checked by the option parser
    }
  }
  return s;
}

PictureRect fit_picture(int w, int h, bool aspect, bool integer) {
  const int pw = picture_width;
  const int ph = aspect ? picture_width * 3 / 4 : picture_height;
  PictureRect r;
  // The smaller quotient is the largest step that fits both ways: without aspect, 1500x900 gives
  // min(2, 2) = 2, so 1280x800. It is 0 when the output is smaller than one step, and the
  // proportional branches below take over.
  const int step = std::min(w / pw, h / ph);
  if (integer && step >= 1) {
    r.w = pw * step;
    r.h = ph * step;
  } else if (static_cast<long>(w) * ph <= static_cast<long>(h) * pw) {  // width decides
    // At 800x600 without aspect, 800 * 400 is below 600 * 640, so the width is filled and the
    // height becomes 500.
    r.w = w;
    r.h = static_cast<int>(static_cast<long>(w) * ph / pw);
  } else {
    r.h = h;
    r.w = static_cast<int>(static_cast<long>(h) * pw / ph);
  }
  // An odd pixel left over goes to the right or bottom edge.
  r.x = (w - r.w) / 2;
  r.y = (h - r.h) / 2;
  return r;
}

PictureRect window_size(int scale, bool aspect) {
  return {0, 0, picture_width * scale, (aspect ? picture_width * 3 / 4 : picture_height) * scale};
}

}  // namespace host::frontends::window
