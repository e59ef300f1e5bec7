// The title screen in 320x200 four colours, lettered over PITBRAWL.SCN.
#pragma once

#include "platform/machine.hpp"

namespace shell {

// Returns with the screen back in 80x25 colour text, cleared.
void title_screen(platform::Machine& m);

// Copies a screen image file (a 7-byte header whose last two bytes are the byte count,
// low byte first, then the bytes) into the screen memory from offset 0. The copy stops
// at the end of the screen memory and at the end of the file.
void load_screen_image(platform::Machine& m, const char* name);

}  // namespace shell
