// The terminal front end (ncursesw): the 80x25 screen in any modern terminal.
#pragma once

#include <memory>

#include "platform/frontend.hpp"
#include "platform/options.hpp"

namespace platform {

// Throws std::runtime_error with a one-line message when standard input/output is
// not a terminal or TERM cannot be used.
std::unique_ptr<Frontend> make_terminal_frontend(const Options& options);

}  // namespace platform
