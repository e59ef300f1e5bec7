// The adapter's blink: its clock (characters and cursor toggle on whole frames of a 60 Hz
// picture) and what a text cell shows in each half of it, with the mode-control
// register's blink-enable bit on or off. Every front end that shows the text screen
// follows these, so they blink together; how the cell is then drawn is theirs.
#pragma once

#include <cstdint>

#include "platform/machine.hpp"

namespace host::picture {

// Which halves of the blink cycles are showing at a time since start, in ms. The
// adapter toggles blinking characters every 16 frames and the cursor every 8.
struct BlinkPhase {
  bool characters_on = true;
  bool cursor_on = true;
  bool operator==(const BlinkPhase&) const = default;
};
BlinkPhase blink_phase(std::uint64_t ms);
// Milliseconds from `ms` until the next toggle of either cycle (at least 1).
std::uint32_t ms_to_next_toggle(std::uint64_t ms);
// The same for the characters' cycle alone (for a front end whose cursor blinks by itself).
std::uint32_t ms_to_next_character_toggle(std::uint64_t ms);

// True when the register's blink-enable bit is set: attribute bit 7 blinks the
// foreground. When it is clear the bit selects a bright background instead.
bool blink_enabled(const platform::GraphicsScreen& g);

// What one cell shows in one half of the characters' blink cycle.
struct CellLook {
  int foreground = 7;   // 0-15: what the glyph's pixels show (the background when hidden)
  int background = 0;   // 0-15: 8-15 only where attribute bit 7 means a bright background
  bool hidden = false;  // the off half of a blink: only the background shows
  bool blinks = false;  // the cell looks different in the other half
};
CellLook cell_look(platform::Cell cell, bool blink_enabled, bool characters_on);

}  // namespace host::picture
