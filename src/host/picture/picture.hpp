// The adapter's 640x400 picture of the machine's screen, as the window and the web page show
// it: kept up to date cell by cell (text) or byte by byte (graphics), so an unchanged
// screen costs one comparison.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/palette.hpp"
#include "platform/screen.hpp"

namespace host::picture {

constexpr int picture_width = 640;
constexpr int picture_height = 400;

// Which halves of the blink cycles are showing at a time since start, in ms. The
// adapter toggles blinking characters every 16 frames and the cursor every 8, at 60 Hz.
struct BlinkPhase {
  bool characters_on = true;
  bool cursor_on = true;
  bool operator==(const BlinkPhase&) const = default;
};
BlinkPhase blink_phase(std::uint64_t ms);
// Milliseconds from `ms` until the next toggle of either cycle (at least 1).
std::uint32_t ms_to_next_toggle(std::uint64_t ms);

// 0xAARRGGBB, alpha 0xFF.
std::uint32_t argb(platform::Rgb c);

class Picture {
 public:
  Picture();

  // Brings the pixels up to date; true when any pixel changed.
  bool update(const platform::Screen& m, BlinkPhase phase);
  // True when the screen shown last depends on the blink phase (blinking characters
  // or the cursor), so the caller must call update() again at the next toggle.
  bool blinks() const { return blinks_; }

  const std::uint32_t* pixels() const { return pixels_.data(); }  // 640x400, rows top first

 private:
  bool update_text(const platform::TextScreen& t, bool blink_enabled, BlinkPhase phase, bool all);
  bool update_graphics(const platform::GraphicsScreen& g, bool all);
  void draw_cell(int row, int col, platform::Cell cell, bool blink_enabled, bool chars_on,
                 bool cursor);

  std::vector<std::uint32_t> pixels_;
  bool valid_ = false;
  bool blinks_ = false;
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
