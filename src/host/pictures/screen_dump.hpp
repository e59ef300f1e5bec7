// The screen dump: the last screen as text (glyphs as UTF-8, attributes as hex), or
// the graphics screen's pixels, for tests and for --dump-screen.
#pragma once

#include <string>

#include "platform/screen.hpp"

namespace host {

std::string dump_screen(const platform::Screen& m);

// Writes dump_screen() to a file, or a PNG picture of the screen when the name ends
// in .png; false when it cannot be written.
bool write_screen_dump(const platform::Screen& m, const std::string& path);
// Whether write_screen_dump writes a PNG picture to that file: a name ending in .png, in any case.
bool is_png_name(const std::string& path);

// The used rows of the screen (up to the last row that holds anything) as plain
// UTF-8 lines, trailing blanks dropped: what DOS would leave above its prompt.
std::string screen_echo(const platform::Screen& m);

// One text row as UTF-8 (80 characters, code 0 as a blank); row is 1-based.
std::string text_row(const platform::Screen& m, int row);

}  // namespace host
