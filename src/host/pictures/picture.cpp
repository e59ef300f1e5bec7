// The 640x400 picture: 8x8 glyphs doubled vertically in text mode, 2x2 blocks per pixel
// in 320x200 graphics mode, redrawn only where the machine's screen changed.
#include "host/pictures/picture.hpp"

#include <algorithm>
#include <cstring>

#include "platform/font8x8.hpp"
#include "platform/palette.hpp"

namespace host::picture {

using namespace platform;
namespace {

constexpr int cell_w = 8, cell_h = 16;
constexpr int cursor_first_line = 12, cursor_last_line = 15;  // scan lines 6-7, doubled
// Padding bytes in a Cell would make the memcmp in update_text unreliable.
static_assert(sizeof(Cell) == 2, "cells are compared as bytes");

}  // namespace

std::uint32_t argb(Rgb c) {
  return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

// The pixels start in one opaque colour and match no screen yet; `valid_` stays false until the
// first update, which therefore draws everything.
Picture::Picture() : pixels_(static_cast<std::size_t>(picture_width) * picture_height, argb({})) {}

bool Picture::update(ScreenMode mode, const TextScreen& text, const GraphicsScreen& g,
                     BlinkPhase phase) {
  // The registers decide what bit 7 and the pixel values look like, so a change in them alters
  // cells and bytes that compare equal.
  const bool all = !valid_ || mode != mode_ || g.mode_control != mode_control_ ||
                   g.colour_select != colour_select_;
  // An empty range, first equal to end. It is reset on every call, so it covers this update alone
  // and stays empty when update_text returns early.
  changed_first_ = changed_end_ = 0;
  mode_ = mode;
  mode_control_ = g.mode_control;
  colour_select_ = g.colour_select;
  valid_ = true;
  if (mode == ScreenMode::graphics) {
    blinks_ = false;
    // Otherwise ms_to_next_blink would go on asking for cursor toggles left over from text mode.
    cursor_shown_ = false;
    return update_graphics(g, all);
  }
  return update_text(text, blink_enabled(g), phase, all);
}

bool Picture::update_text(const TextScreen& t, bool blink_bit, BlinkPhase phase, bool all) {
  // Stays -1 when the cursor is hidden, its row is out of range or its column is below 1. A column
  // past the right edge is held at the last cell.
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
  bool blinks = cursor >= 0;
  for (int i = 0; i < TextScreen::rows * TextScreen::cols; ++i) {
    const Cell cell = t.cells[i];
    // The phase passed here does not matter, as `blinks` is the same in both halves.
    const bool blinking = cell_look(cell, blink_bit, true).blinks;
    blinks = blinks || blinking;
    // A blinking cell is redrawn only when the characters' half changes. The old cursor cell is
    // redrawn on every full pass, which removes the bar if the cursor has left.
    const bool redraw = all || cell != cells_[i] || (blinking && chars_toggled) ||
                        i == old_cursor || (i == cursor && cursor_toggled);
    if (!redraw) continue;
    cells_[i] = cell;
    draw_cell(i / TextScreen::cols, i % TextScreen::cols, cell, blink_bit, phase.characters_on,
              i == cursor && phase.cursor_on);
    changed = true;
  }
  // Needed when the cursor moves onto a cell with unchanged contents and no toggle falls in
  // between: the loop would skip that cell.
  if (cursor >= 0 && cursor != old_cursor) {
    const Cell cell = t.cells[cursor];
    draw_cell(cursor / TextScreen::cols, cursor % TextScreen::cols, cell, blink_bit,
              phase.characters_on, phase.cursor_on);
    changed = true;
  }
  // The loop compares against the previous cursor and phase, so they are replaced only now.
  cursor_index_ = cursor;
  phase_ = phase;
  blinks_ = blinks;
  cursor_shown_ = cursor >= 0;
  return changed;
}

// The cursor is asked first because its shorter cycle also covers the characters' toggles. Without
// a cursor the longer wait is enough, and nothing is returned when the picture does not depend on
// the phase.
std::optional<std::uint32_t> Picture::ms_to_next_blink(std::uint64_t ms) const {
  if (cursor_shown_) return ms_to_next_toggle(ms);
  if (blinks_) return ms_to_next_character_toggle(ms);
  return std::nullopt;
}

// Keeps one span of picture rows, with `end_row` exclusive. Marking 48 to 64 and then 160 to 176
// gives 48 to 176, including the unchanged rows between.
void Picture::mark_changed(int first_row, int end_row) {
  // An empty range must be replaced, not widened, or its 0 would pull the start up to the top of
  // the picture.
  if (changed_first_ == changed_end_) {
    changed_first_ = first_row;
    changed_end_ = end_row;
    return;
  }
  changed_first_ = std::min(changed_first_, first_row);
  changed_end_ = std::max(changed_end_, end_row);
}

void Picture::draw_cell(int row, int col, Cell cell, bool blink_bit, bool chars_on, bool cursor) {
  const CellLook look = cell_look(cell, blink_bit, chars_on);
  const std::uint32_t cursor_px = argb(text_rgb(cell.fg()));  // in either half of a blink
  const std::uint32_t fg_px = argb(text_rgb(look.foreground));
  const std::uint32_t bg_px = argb(text_rgb(look.background));
  const std::uint8_t* glyph = font8x8_glyph(cell.glyph);
  // Text row 2 marks picture rows 32 to 48, the full width of the picture and not just this cell.
  mark_changed(row * cell_h, (row + 1) * cell_h);
  std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(row) * cell_h * picture_width +
                       static_cast<std::size_t>(col) * cell_w;
  for (int line = 0; line < cell_h; ++line, out += picture_width) {
    if (cursor && line >= cursor_first_line && line <= cursor_last_line) {
      for (int x = 0; x < cell_w; ++x) out[x] = cursor_px;
      continue;
    }
    // Halving the line shows each of the glyph's 8 rows twice; bit 0x80 is the leftmost pixel.
    const std::uint8_t bits = glyph[line / 2];
    for (int x = 0; x < cell_w; ++x) out[x] = (bits & (0x80 >> x)) ? fg_px : bg_px;
  }
}

bool Picture::update_graphics(const GraphicsScreen& g, bool all) {
  // The byte comparison below cannot see a palette change; update() sets `all` when the registers
  // change.
  const std::array<int, 4> palette = graphics_palette(g);
  std::array<std::uint32_t, 4> colours{};
  for (int i = 0; i < 4; ++i) colours[i] = argb(text_rgb(palette[i]));
  bool changed = false;
  for (int y = 0; y < GraphicsScreen::height; ++y) {
    const std::size_t row_start = static_cast<std::size_t>(cga::row_offset(y));
    std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(2 * y) * picture_width;
    bool row_changed = false;
    for (std::size_t b = 0; b < cga::bytes_per_row; ++b) {
      const std::uint8_t byte = g.memory[row_start + b];
      // With `all` set, equal bytes are drawn too, since their colours or the whole mode may have
      // changed.
      if (!all && byte == memory_[row_start + b]) continue;
      memory_[row_start + b] = byte;
      row_changed = true;
      // Four pixels of double width make 8 picture pixels per byte, so byte 10 starts at x = 80.
      std::uint32_t* px = out + b * 8;
      for (int p = 0; p < 4; ++p) {
        const std::uint32_t c = colours[static_cast<std::size_t>(cga::pixel_in_byte(byte, p))];
        px[2 * p] = px[2 * p + 1] = c;
        px[picture_width + 2 * p] = px[picture_width + 2 * p + 1] = c;
      }
    }
    if (row_changed) {
      // Marked once per machine row, after its bytes: row 5 covers picture rows 10 and 11, given
      // as 10 to 12.
      mark_changed(2 * y, 2 * y + 2);
      changed = true;
    }
  }
  return changed;
}

}  // namespace host::picture
