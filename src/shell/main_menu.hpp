// The main menu and its background, help and credits pages.
#pragma once

#include "platform/machine.hpp"

namespace shell {

// Returns only through its play entry (menu still on screen, white on black); ends
// the program through "Exit to DOS".
void main_menu(platform::Machine& m);

// What the screen tells of the menu, for resuming a session where it was left: the
// menu waits with its highlight on the first entry; the program said goodbye through
// "Exit to DOS".
bool menu_at_first_entry(const platform::Machine& m);
bool said_goodbye(const platform::Machine& m);

}  // namespace shell
