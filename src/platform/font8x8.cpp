// The 8x8 font comes from SDL2_gfx's built-in code page 437 font (zlib licence),
// taken at build time from Debian's libsdl2-gfx-dev.
#include "platform/font8x8.hpp"

#include <SDL2/SDL2_gfxPrimitives_font.h>

namespace platform {

const std::uint8_t* font8x8_glyph(std::uint8_t code) {
  return &gfxPrimitivesFontdata[static_cast<unsigned>(code) * 8];
}

}  // namespace platform
