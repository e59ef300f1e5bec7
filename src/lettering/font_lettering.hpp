// Font lettering: GETPIXEL and the routines that draw characters and strings from a
// FontTable onto the graphics screen, at natural size or enlarged.
#pragma once

#include <string_view>

#include "lettering/tables.hpp"
#include "platform/machine.hpp"

namespace lettering {

// colour = the pixel's colour, or -1 outside the screen. Error 5 in text mode.
void GETPIXEL(const platform::Machine& m, i16 x, i16 y, i16& colour);

// One character (the first of `ch`; error 5 when empty) in a box of width x height
// cells from (x, y). Cell "1" paints fg, "0" paints bg, anything else (or a column past
// the row's end, a row or glyph the table does not hold) leaves the pixel; a pixel is
// written only when its colour differs. Lower-case letters use the capitals' glyphs;
// a character without a glyph in the table leaves every pixel alone.
void VARXY(platform::Machine& m, i16 x, i16 y, i16 width, i16 height, i16 fg, i16 bg,
           std::string_view ch, i16 slot, const FontTable& table);
// The same with each cell a block of hscale x vscale pixels.
void GRWXY(platform::Machine& m, i16 vscale, i16 hscale, i16 x, i16 y, i16 width, i16 height,
           i16 fg, i16 bg, std::string_view ch, i16 slot, const FontTable& table);

// A string through VARXY; x is advanced by width after each character.
void VARFNTXY(platform::Machine& m, i16 y, i16& x, i16 width, i16 height, i16 fg, i16 bg,
              std::string_view text, i16 slot, const FontTable& table);
// A string through GRWXY; x is advanced by hscale x width after each character.
void VARGRWXY(platform::Machine& m, i16 vscale, i16 hscale, i16 y, i16& x, i16 width, i16 height,
              i16 fg, i16 bg, std::string_view text, i16 slot, const FontTable& table);

}  // namespace lettering
