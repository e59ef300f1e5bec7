// The web front end (Emscripten): the window's picture on the page's canvas.
#pragma once

#include <memory>

#include "platform/frontend.hpp"
#include "platform/options.hpp"

namespace platform {

std::unique_ptr<Frontend> make_web_frontend(const Options& options);

}  // namespace platform
