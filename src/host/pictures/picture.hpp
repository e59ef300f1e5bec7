// The adapter's 640x400 picture of the machine's screen, the one drawing of it that the
// window, the web page and PNG dumps all show: kept up to date cell by cell (text) or
// byte by byte (graphics), so an unchanged screen costs one comparison. Scaling it to a
// window and writing it to a file are left to those who show it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/pictures/blink.hpp"
#include "platform/machine.hpp"
#include "platform/palette.hpp"

namespace host::picture {

constexpr int picture_width = 640;
constexpr int picture_height = 400;

// 0xAARRGGBB, alpha 0xFF.
std::uint32_t argb(platform::Rgb c);

class Picture {
 public:
  Picture();

  // Brings the pixels up to date with the screen showing in `mode`; true when any pixel
  // changed. Text: 8x8 glyphs doubled vertically, attribute bit 7 as the mode-control
  // register's blink-enable bit says, the cursor (while shown) an underline on the
  // cell's last two glyph lines in its foreground colour. Graphics: 2x2 blocks per pixel.
  bool update(platform::ScreenMode mode, const platform::TextScreen& text,
              const platform::GraphicsScreen& graphics, BlinkPhase phase);
  // True when the screen shown last depends on the blink phase (blinking characters
  // or the cursor), so the caller must call update() again at the next toggle.
  bool blinks() const { return blinks_; }
  // Milliseconds from `ms` to the next blink toggle that changes the screen shown last:
  // the cursor's cycle while it shows, else the characters' while any blinks; none when
  // nothing blinks.
  std::optional<std::uint32_t> ms_to_next_blink(std::uint64_t ms) const;
  // The pixel rows [first, end) that the last update() changed (empty when none did).
  int changed_first_row() const { return changed_first_; }
  int changed_end_row() const { return changed_end_; }

  const std::uint32_t* pixels() const { return pixels_.data(); }  // 640x400, rows top first

 private:
  bool update_text(const platform::TextScreen& t, bool blink_bit, BlinkPhase phase, bool all);
  bool update_graphics(const platform::GraphicsScreen& g, bool all);
  void draw_cell(int row, int col, platform::Cell cell, bool blink_bit, bool chars_on, bool cursor);
  void mark_changed(int first_row, int end_row);

  std::vector<std::uint32_t> pixels_;
  bool valid_ = false;
  bool blinks_ = false;
  bool cursor_shown_ = false;
  int changed_first_ = 0, changed_end_ = 0;
  // What the pixels show now.
  platform::ScreenMode mode_ = platform::ScreenMode::text;
  std::uint8_t mode_control_ = 0;
  std::uint8_t colour_select_ = 0;
  BlinkPhase phase_;
  std::array<platform::Cell, platform::TextScreen::rows * platform::TextScreen::cols> cells_{};
  int cursor_index_ = -1;  // the cell that shows the cursor, -1 for none
  std::array<std::uint8_t, platform::GraphicsScreen::memory_size> memory_{};
};

}  // namespace host::picture
