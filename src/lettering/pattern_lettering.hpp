// Pattern lettering: PATGRW and PATGRWXY draw the coloured letter pictures of a
// PatternTable onto the graphics screen, enlarged.
#pragma once

#include <string_view>

#include "lettering/tables.hpp"
#include "platform/machine.hpp"

namespace lettering {

// The picture of one letter (the first of `ch`, upper-cased; error 5 when empty) in a
// box of width x height cells from (x, y), each cell hscale x vscale pixels. A digit
// cell paints its value (4-9 paint 3); any other cell, a column past the row's end, or
// a row or letter the table does not hold paints 0. A pixel is written only when its
// colour differs from the value.
void PATGRW(platform::Machine& m, i16 vscale, i16 hscale, i16 x, i16 y, i16 width, i16 height,
            std::string_view ch, i16 slot, const PatternTable& table);

// The letters of a string side by side from x, hscale x width apart; x is not changed.
void PATGRWXY(platform::Machine& m, i16 vscale, i16 hscale, i16 y, i16 x, i16 width, i16 height,
              std::string_view text, i16 slot, const PatternTable& table);

}  // namespace lettering
