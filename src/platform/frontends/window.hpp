// The window front end (SDL2): the adapter's picture in a desktop window.
#pragma once

#include <memory>

#include "platform/frontend.hpp"
#include "platform/options.hpp"

namespace platform {

// True when a display is there to open a window on.
bool window_display_available();

// Throws std::runtime_error with a one-line message when no window can be opened.
std::unique_ptr<Frontend> make_window_frontend(const Options& options);

}  // namespace platform
