// Reading the screen showing, in either mode.
#include "platform/screen.hpp"

namespace platform {

int screen_cols(const Screen& s) {
  return s.mode == ScreenMode::graphics ? GraphicsScreen::text_cols : TextScreen::cols;
}

int screen_rows(const Screen& s) {
  return s.mode == ScreenMode::graphics ? GraphicsScreen::text_rows : TextScreen::rows;
}

// Neither branch checks the range, so the position must be on the screen showing. Row 2, column 1
// is index 40 in graphics mode and 80 in text mode.
std::uint8_t shown_glyph(const Screen& s, int row, int col) {
  if (s.mode == ScreenMode::graphics)
    return s.graphics
        .text[static_cast<std::size_t>((row - 1) * GraphicsScreen::text_cols + (col - 1))];
  return s.text.at(row, col).glyph;
}

}  // namespace platform
