// Code page 437: the glyph set of the text screen, as Unicode for the front ends.
#pragma once

#include <cstdint>
#include <string>

namespace platform::cp437 {

// The Unicode character shown for a glyph code; code 0 shows as a blank and codes
// 1-31 and 127 as their graphic glyphs (never as control characters).
char32_t to_unicode(std::uint8_t code);

// The glyph as UTF-8 (1 to 3 bytes).
std::string to_utf8(std::uint8_t code);

// The code page 437 code for a Unicode character, or -1 when it has none.
// Control characters below 32 map to -1 too: only printable text comes back.
int from_unicode(char32_t ch);

// Appends a whole code page 437 string as UTF-8.
void append_utf8(std::string& out, std::uint8_t code);

}  // namespace platform::cp437
