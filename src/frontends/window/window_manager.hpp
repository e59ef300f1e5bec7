// Whether a window manager looks after the window: without one, X does not act on a
// request for full screen, so the window covers the display itself.
#pragma once

#include <SDL.h>

namespace host::frontends::window {

// True unless the window is on an X display that no window manager runs on.
bool window_manager_running(SDL_Window* window);

}  // namespace host::frontends::window
