// Fitting the picture into the window.
#include "frontends/window/layout.hpp"

#include <algorithm>

#include "host/pictures/picture.hpp"

namespace host::frontends::window {

using namespace platform;
using namespace host::picture;

namespace {

enum class Scaling { sharp, integer };  // in the order of --scaling's words

}  // namespace

// window_settings() looks the options up by these names, so a renamed entry must be changed there
// too.
const OptionSpec window_options[4] = {
    {.name = "--scale",
     .kind = OptionKind::number,
     .min = 1,
     .max = 16,
     .help = "--scale=N, --aspect  window: N times 640x400, or stretched to 4:3"},
    {.name = "--aspect"},
    {.name = "--scaling",
     .kind = OptionKind::choice,
     .words = "sharp|integer",
     .help = "--scaling=integer window: whole steps only, in a black frame"},
    {.name = "--fullscreen",
     .help = "--fullscreen      window: full screen (Alt+Enter toggles, F12 saves a PNG)"},
};

WindowSettings window_settings(const OptionValues& options) {
  WindowSettings s;
  // 0 lies outside the accepted 1 to 16, so it can stand for a scale that was not given.
  s.scale = static_cast<int>(options.number("--scale", 0));
  s.aspect = options.given("--aspect");
  s.integer = options.choice("--scaling", Scaling::sharp) == Scaling::integer;
  s.fullscreen = options.given("--fullscreen");
  return s;
}

PictureRect fit_picture(int w, int h, bool aspect, bool integer) {
  const int pw = picture_width;
  const int ph = aspect ? picture_width * 3 / 4 : picture_height;
  PictureRect r;
  // The step is 0 when the output is smaller than one picture; the proportional fit below then
  // takes over even with `integer`. An output of 1500x900 gives step 2: 1280x800 at (110, 50).
  const int step = std::min(w / pw, h / ph);
  if (integer && step >= 1) {
    r.w = pw * step;
    r.h = ph * step;
  } else if (static_cast<long>(w) * ph <= static_cast<long>(h) * pw) {  // width decides
    r.w = w;
    r.h = static_cast<int>(static_cast<long>(w) * ph / pw);
  } else {
    r.h = h;
    r.w = static_cast<int>(static_cast<long>(h) * pw / ph);
  }
  r.x = (w - r.w) / 2;
  r.y = (h - r.h) / 2;
  return r;
}

// Only w and h carry meaning here; the position is left at 0.
PictureRect window_size(int scale, bool aspect) {
  return {0, 0, picture_width * scale, (aspect ? picture_width * 3 / 4 : picture_height) * scale};
}

}  // namespace host::frontends::window
