// The sixteen colours of the text screen by name, and the blink that a foreground adds.
#pragma once

namespace platform::colour {

constexpr int black = 0, blue = 1, green = 2, cyan = 3, red = 4, magenta = 5, brown = 6, white = 7,
              dark_grey = 8, light_blue = 9, light_green = 10, light_cyan = 11, light_red = 12,
              light_magenta = 13, yellow = 14, bright_white = 15;
constexpr int blink = 16;

}  // namespace platform::colour
