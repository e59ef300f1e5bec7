// The terminal front end (ncursesw): the 80x25 screen in any modern terminal.
#pragma once

#include <memory>
#include <vector>

#include "platform/frontend.hpp"
#include "platform/key_script.hpp"
#include "host/options.hpp"

namespace platform {

// Throws std::runtime_error with a one-line message when standard input/output is
// not a terminal or TERM cannot be used. The script's keys come before the user's.
std::unique_ptr<Frontend> make_terminal_frontend(const Options& options,
                                                 std::vector<ScriptStep> script);

}  // namespace platform
