// The 8x8 code page 437 font of the machine's graphics-mode text and the window's
// text mode: 8 bytes a glyph, top row first, the leftmost pixel in the highest bit.
#pragma once

#include <cstdint>

namespace platform {

const std::uint8_t* font8x8_glyph(std::uint8_t code);

}  // namespace platform
