// The main menu and its background, help and credits pages.
#pragma once

#include "platform/machine.hpp"

namespace shell {

// Returns only through its play entry (menu still on screen, white on black); ends
// the program through "Exit to DOS".
void main_menu(platform::Machine& m);

}  // namespace shell
