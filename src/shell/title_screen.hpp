// The title screen in 320x200 four colours, lettered over PITBRAWL.SCN.
#pragma once

#include "platform/machine.hpp"

namespace shell {

// Returns with the screen back in 80x25 colour text, cleared.
void title_screen(platform::Machine& m);

}  // namespace shell
