// The 640x400 picture: 8x8 glyphs doubled vertically in text mode, 2x2 blocks per pixel
// in 320x200 graphics mode, redrawn only where the machine's screen changed.
#include "host/picture/picture.hpp"

#include <algorithm>
#include <cstring>

#include "platform/font8x8.hpp"
#include "platform/palette.hpp"

namespace host::picture {

using namespace platform;
namespace {

constexpr std::uint64_t ms_per_second = 1000;
constexpr std::uint64_t frames_per_second = 60;
constexpr std::uint64_t character_half_cycle = 16;  // frames
constexpr std::uint64_t cursor_half_cycle = 8;
constexpr int cell_w = 8, cell_h = 16;
constexpr int cursor_first_line = 12, cursor_last_line = 15;  // scan lines 6-7, doubled
// The memcmp in update_text covers whole cells, so padding bytes in a Cell could make equal
// screens look different.
static_assert(sizeof(Cell) == 2, "cells are compared as bytes");

// Rounds down to whole frames: 16 ms is still frame 0, 17 ms is frame 1.
std::uint64_t frames_at(std::uint64_t ms) { return ms * frames_per_second / ms_per_second; }

}  // namespace

// Even half cycles are the visible ones, so both start on. At 300 ms the frame is 18: 18 / 16 = 1
// hides the characters, while 18 / 8 = 2 shows the cursor.
BlinkPhase blink_phase(std::uint64_t ms) {
  const std::uint64_t f = frames_at(ms);
  return {(f / character_half_cycle) % 2 == 0, (f / cursor_half_cycle) % 2 == 0};
}

std::uint32_t ms_to_next_toggle(std::uint64_t ms) {
  // The cursor's half cycle divides the characters', so its toggles are all of them.
  const std::uint64_t next_frame = (frames_at(ms) / cursor_half_cycle + 1) * cursor_half_cycle;
  // Rounded up, or the caller would wake just before the toggle. Frame 8 begins at 133.3 ms; at
  // 133 frames_at still gives 7, at 134 it gives 8.
  const std::uint64_t at = (next_frame * ms_per_second + frames_per_second - 1) / frames_per_second;
  return at > ms ? static_cast<std::uint32_t>(at - ms) : 1u;
}

std::uint32_t argb(Rgb c) {
  return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

// Starts opaque in the default Rgb colour. `valid_` is still false, so the first update draws
// everything whatever the stored cells or bytes hold.
Picture::Picture() : pixels_(static_cast<std::size_t>(picture_width) * picture_height, argb({})) {}

bool Picture::update(const Screen& m, BlinkPhase phase) {
  const GraphicsScreen& g = m.graphics;
  // These registers change how the same cells or bytes look, so comparing the contents alone would
  // leave old colours on the picture.
  const bool all = !valid_ || m.mode != mode_ || g.mode_control != mode_control_ ||
                   g.colour_select != colour_select_;
  mode_ = m.mode;
  mode_control_ = g.mode_control;
  colour_select_ = g.colour_select;
  valid_ = true;
  if (m.mode == ScreenMode::graphics) {
    // The text state is left as it was; coming back to text is a change of mode, which redraws
    // every cell.
    blinks_ = false;
    return update_graphics(g, all);
  }
  return update_text(m.text, (g.mode_control & cga::mode_bit::blink) != 0, phase, all);
}

bool Picture::update_text(const TextScreen& t, bool blink_enabled, BlinkPhase phase, bool all) {
  // The machine's row and column count from 1, the index from 0. A row out of range or a column
  // below 1 means no cursor, while a column past the right edge is held at the last one.
  int cursor = -1;
  if (t.cursor_shown && t.cursor_row >= 1 && t.cursor_row <= TextScreen::rows && t.cursor_col >= 1)
    cursor = (t.cursor_row - 1) * TextScreen::cols + (std::min(t.cursor_col, TextScreen::cols) - 1);
  // The usual case at a poll: nothing changed.
  if (!all && cursor == cursor_index_ && (!blinks_ || phase == phase_) &&
      std::memcmp(t.cells.data(), cells_.data(), sizeof cells_) == 0)
    return false;
  const bool chars_toggled = phase.characters_on != phase_.characters_on;
  const bool cursor_toggled = phase.cursor_on != phase_.cursor_on;
  const int old_cursor = cursor_index_;
  bool changed = false;
  // A shown cursor blinks even when no character does.
  bool blinks = cursor >= 0;
  for (int i = 0; i < TextScreen::rows * TextScreen::cols; ++i) {
    const Cell cell = t.cells[i];
    const bool blinking = blink_enabled && cell.blinks();
    blinks = blinks || blinking;
    // The cell that had the cursor is redrawn even if its contents are the same, since the bar
    // must be wiped when the cursor moves or goes away.
    const bool redraw = all || cell != cells_[i] || (blinking && chars_toggled) ||
                        i == old_cursor || (i == cursor && cursor_toggled);
    if (!redraw) continue;
    cells_[i] = cell;
    draw_cell(i / TextScreen::cols, i % TextScreen::cols, cell, blink_enabled, phase.characters_on,
              i == cursor && phase.cursor_on);
    changed = true;
  }
  // The loop notices the cursor's cell only by its contents or a toggle, so a cursor that moved
  // onto an unchanged cell within one phase would not appear without this. The cell may be drawn
  // twice, with the same result.
  if (cursor >= 0 && cursor != old_cursor) {
    const Cell cell = t.cells[cursor];
    draw_cell(cursor / TextScreen::cols, cursor % TextScreen::cols, cell, blink_enabled,
              phase.characters_on, phase.cursor_on);
    changed = true;
  }
  // Stored only after the loop, which needs the old cursor and phase for its comparisons.
  cursor_index_ = cursor;
  phase_ = phase;
  blinks_ = blinks;
  return changed;
}

void Picture::draw_cell(int row, int col, Cell cell, bool blink_enabled, bool chars_on,
                        bool cursor) {
  int fg = cell.fg();
  int bg = cell.bg();
  // Attribute bit 7 has two meanings, chosen by the mode-control register.
  if (cell.blinks()) {
    if (!blink_enabled)
      bg |= 8;  // the bit means a bright background instead
    else if (!chars_on)
      fg = bg;  // the off phase: the glyph takes the background colour
  }
  // Taken from the cell's own foreground, not the blinked one, so the cursor bar stays visible
  // while the character under it is hidden.
  const std::uint32_t fg_px = argb(text_rgb(cell.fg()));
  const std::uint32_t shown_fg = argb(text_rgb(fg));
  const std::uint32_t bg_px = argb(text_rgb(bg));
  const std::uint8_t* glyph = font8x8_glyph(cell.glyph);
  // The top left pixel of the cell: row 1, column 2 starts at 1 * 16 * 640 + 2 * 8 = 10256.
  std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(row) * cell_h * picture_width +
                       static_cast<std::size_t>(col) * cell_w;
  for (int line = 0; line < cell_h; ++line, out += picture_width) {
    if (cursor && line >= cursor_first_line && line <= cursor_last_line) {
      for (int x = 0; x < cell_w; ++x) out[x] = fg_px;
      continue;
    }
    const std::uint8_t bits = glyph[line / 2];
    for (int x = 0; x < cell_w; ++x) out[x] = (bits & (0x80 >> x)) ? shown_fg : bg_px;
  }
}

bool Picture::update_graphics(const GraphicsScreen& g, bool all) {
  // The four colours are worked out once per update; a change of the registers behind them comes
  // with `all` set.
  const std::array<int, 4> palette = graphics_palette(g);
  std::array<std::uint32_t, 4> colours{};
  for (int i = 0; i < 4; ++i) colours[i] = argb(text_rgb(palette[i]));
  bool changed = false;
  for (int y = 0; y < GraphicsScreen::height; ++y) {
    // Rows are found through row_offset, not by y * bytes_per_row, and `memory_` uses the same
    // offsets as the machine's memory.
    const std::size_t row_start = static_cast<std::size_t>(cga::row_offset(y));
    std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(2 * y) * picture_width;
    for (std::size_t b = 0; b < cga::bytes_per_row; ++b) {
      const std::uint8_t byte = g.memory[row_start + b];
      if (!all && byte == memory_[row_start + b]) continue;
      memory_[row_start + b] = byte;
      changed = true;
      // A byte holds four pixels, each two wide here, so byte 3 starts at x = 24.
      std::uint32_t* px = out + b * 8;
      for (int p = 0; p < 4; ++p) {
        const std::uint32_t c = colours[static_cast<std::size_t>(cga::pixel_in_byte(byte, p))];
        px[2 * p] = px[2 * p + 1] = c;
        // The same colour on the line below: machine row y fills picture rows 2y and 2y + 1.
        px[picture_width + 2 * p] = px[picture_width + 2 * p + 1] = c;
      }
    }
  }
  return changed;
}

}  // namespace host::picture
