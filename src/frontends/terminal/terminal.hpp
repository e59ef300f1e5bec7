// The terminal front end (ncursesw): the 80x25 screen in whatever colours and glyphs the
// terminal has, blinking on the window's clock, the graphics screen in half blocks, the
// PC's keys, and the user's terminal restored on every way out. It draws only the cells
// that changed since the last poll. The beep is the terminal's bell, whatever the terminal
// makes of it. Registers itself as "terminal".
#pragma once

#include <memory>

#include "host/options/options.hpp"
#include "platform/frontend.hpp"

namespace host::frontends::terminal {

// Throws std::runtime_error with a one-line message when standard input/output is
// not a terminal or TERM cannot be used.
std::unique_ptr<platform::Frontend> make_terminal_frontend(const Options& options);

}  // namespace host::frontends::terminal
