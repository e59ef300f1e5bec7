// Asking the terminal whether it reports key releases (the kitty keyboard protocol), and
// the modes the front end sets for its keys: bracketed paste everywhere, the protocol's
// flags where it is spoken, focus reports with them.
#pragma once

#include <string>

namespace host::frontends::terminal {

// Asks the terminal on in_fd/out_fd (before ncurses takes it over) for its keyboard
// protocol flags and its device attributes, which every terminal answers; true when the
// first answer came. Waits at most timeout_ms for a terminal that answers neither.
// The terminal's modes are as before when it returns.
bool query_key_protocol(int in_fd, int out_fd, int timeout_ms);

// The bytes that set the key modes once the alternate screen is on (the protocol's flags
// belong to the screen they were pushed on), and that undo them before it is left.
std::string key_modes_on(bool kitty);
std::string key_modes_off(bool kitty);

// Finds the protocol's answer (CSI ? flags u) in what the terminal sent; `done` is set
// once the device attributes (CSI ? ... c), which come after it, are there too.
bool answers_key_protocol(const std::string& reply, bool& done);

}  // namespace host::frontends::terminal
