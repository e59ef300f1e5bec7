// The window front end (SDL2): the adapter's picture in a desktop window.
#pragma once

#include <memory>
#include <vector>

#include "platform/frontend.hpp"
#include "platform/key_script.hpp"
#include "host/options.hpp"

namespace platform {

// True when a display is there to open a window on.
bool window_display_available();

// Throws std::runtime_error with a one-line message when no window can be opened.
std::unique_ptr<Frontend> make_window_frontend(const Options& options,
                                               std::vector<ScriptStep> script);

}  // namespace platform
