// ASCII stand-ins for the code page 437 glyphs, for terminals without UTF-8.
#include "frontends/terminal/glyphs.hpp"

#include <string_view>

namespace host::frontends::terminal {
namespace {

// Codes 0-31: faces, card suits, notes, arrows and triangles.
constexpr std::string_view low = " @@****.ooomfdd*><|!PS_|^v><L-^v";
// Codes 128-255: accented letters, symbols, box drawing, blocks, Greek and maths.
constexpr std::string_view high =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    ":%#|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><()/~o..vn2# ";

static_assert(low.size() == 32 && high.size() == 128);

}  // namespace

char ascii_standin(std::uint8_t code) {
  if (code < 32) return low[code];
  if (code == 127) return '^';
  if (code < 127) return static_cast<char>(code);
  return high[code - 128];
}

}  // namespace host::frontends::terminal
