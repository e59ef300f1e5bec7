// Where the 640x400 picture goes in the window: whole steps by default, or stretched to
// the 4:3 shape of the monitor; and the window options of the command line.
#pragma once

#include <string>
#include <vector>

namespace host::frontends::window {

struct WindowSettings {
  int scale = 0;            // window size in whole steps of the picture; 0 = fit the display
  bool aspect = false;      // stretch to 4:3 instead of whole steps
  bool fullscreen = false;  // start in full screen
};

// From Options::frontend_args (--scale=N, --aspect, --fullscreen); others are ignored.
WindowSettings window_settings(const std::vector<std::string>& args);

struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PictureRect&) const = default;
};

// The picture's place in an output of w x h pixels, centred: the largest whole step
// that fits (smaller than one step only when the output is), or with `aspect` the
// largest 4:3 rectangle.
PictureRect fit_picture(int w, int h, bool aspect);

// The window size for `scale` steps (each step 640x400, or 640x480 with `aspect`).
PictureRect window_size(int scale, bool aspect);

}  // namespace host::frontends::window
