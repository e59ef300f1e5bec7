// What the terminal shows for a code page 437 glyph where the locale is not UTF-8:
// a printable ASCII stand-in for every code.
#pragma once

#include <cstdint>

namespace host::frontends::terminal {

// Always a printable ASCII character (32-126).
char ascii_standin(std::uint8_t code);

}  // namespace host::frontends::terminal
