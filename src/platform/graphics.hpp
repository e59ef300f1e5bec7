// The 320x200 four-colour graphics screen: switching to it, its registers, byte access
// to its memory and pixel access, on the screen alone. Printing while in this mode draws
// 8x8 characters.
#pragma once

#include <cstdint>

#include "platform/screen.hpp"

namespace platform {

// Switches to 320x200 four colours and clears the screen to colour 0.
void screen_graphics(Screen& m);
// Clears the graphics screen to colour 0 (and its text grid); registers unchanged.
void clear_graphics(Screen& m);
// Moves the graphics screen up by one 8-pixel character row (printing past row 25).
void scroll_graphics(Screen& m);

// Byte output to the adapter's mode-control (3D8h) and colour-select (3D9h) ports.
void out_port(Screen& m, int port, std::uint8_t value);

// Byte access to the screen memory at segment B800h (offsets 0 to 3FFFh).
std::uint8_t peek(const Screen& m, int offset);
void poke(Screen& m, int offset, std::uint8_t value);

// A pixel's colour 0-3, or -1 outside the screen; error 5 in text mode.
int point(const Screen& m, int x, int y);
// Sets a pixel; ignored outside the screen; colours above 3 paint 3.
void pset(Screen& m, int x, int y, int colour);

// Draws one code page 437 character into the 40x25 character cell (row, col), 1-based,
// in the graphics screen, and keeps it in the text grid. Used by print().
void draw_graphics_char(Screen& m, int row, int col, std::uint8_t glyph, int colour);

}  // namespace platform
