// The blink clock and the two meanings of attribute bit 7.
#include "host/pictures/blink.hpp"

namespace host::picture {

using namespace platform;
namespace {

constexpr std::uint64_t ms_per_second = 1000;
constexpr std::uint64_t frames_per_second = 60;
constexpr std::uint64_t character_half_cycle = 16;  // frames
constexpr std::uint64_t cursor_half_cycle = 8;

std::uint64_t frames_at(std::uint64_t ms) { return ms * frames_per_second / ms_per_second; }

// Finds the first frame of the next half cycle and rounds its time up, so that the toggle has
// happened when the wait ends. For characters at 300 ms, the frame is 18, the next toggle is frame
// 32 at 533.3 ms, and the wait is 534 - 300 = 234 ms.
std::uint32_t ms_to_next(std::uint64_t ms, std::uint64_t half_cycle) {
  const std::uint64_t next_frame = (frames_at(ms) / half_cycle + 1) * half_cycle;
  const std::uint64_t at = (next_frame * ms_per_second + frames_per_second - 1) / frames_per_second;
  return at > ms ? static_cast<std::uint32_t>(at - ms) : 1u;
}

}  // namespace

BlinkPhase blink_phase(std::uint64_t ms) {
  const std::uint64_t f = frames_at(ms);
  return {(f / character_half_cycle) % 2 == 0, (f / cursor_half_cycle) % 2 == 0};
}

// The cursor's half cycle divides the characters', so its toggles are all of them.
std::uint32_t ms_to_next_toggle(std::uint64_t ms) { return ms_to_next(ms, cursor_half_cycle); }

std::uint32_t ms_to_next_character_toggle(std::uint64_t ms) {
  return ms_to_next(ms, character_half_cycle);
}

bool blink_enabled(const GraphicsScreen& g) { return (g.mode_control & cga::mode_bit::blink) != 0; }

// Without bit 7 the colours pass through unchanged, whatever the phase.
CellLook cell_look(Cell cell, bool blink_enabled, bool characters_on) {
  CellLook look{cell.fg(), cell.bg(), false, false};
  if (!cell.blinks()) return look;
  if (!blink_enabled) {
    look.background |= 8;
  } else {
    // Set in both halves, so a caller can learn that a cell blinks without knowing the phase.
    look.blinks = true;
    look.hidden = !characters_on;
    // Glyph and background then share one colour, so a caller can draw the cell as usual without
    // testing `hidden`.
    if (look.hidden) look.foreground = look.background;
  }
  return look;
}

}  // namespace host::picture
