// Where the 640x400 picture goes in the window: as large as the window holds, in its own
// shape or stretched to the 4:3 shape of the monitor, or in whole steps only; and the
// window options of the command line.
#pragma once

#include "host/options/option_table.hpp"

namespace host::frontends::window {

struct WindowSettings {
  int scale = 0;            // window size in whole steps of the picture; 0 = fit the display
  bool aspect = false;      // stretch to 4:3
  bool integer = false;     // whole steps only, in a black frame (--scaling=integer)
  bool fullscreen = false;  // start in full screen
};

// The window's options, read into Options::frontend_options.
extern const OptionSpec window_options[4];

// From Options::frontend_options (--scale=N, --aspect, --scaling=, --fullscreen); others
// are ignored.
WindowSettings window_settings(const OptionValues& options);

struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PictureRect&) const = default;
};

// The picture's place in an output of w x h pixels, centred: the largest rectangle of
// its shape (16:10, or 4:3 with `aspect`) that fits; with `integer` the largest whole
// step of that shape (smaller than one step only when the output is).
PictureRect fit_picture(int w, int h, bool aspect, bool integer = false);

// The window size for `scale` steps (each step 640x400, or 640x480 with `aspect`).
PictureRect window_size(int scale, bool aspect);

}  // namespace host::frontends::window
