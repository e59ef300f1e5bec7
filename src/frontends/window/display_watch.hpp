// Watching the X display under the window: a window destroyed by another client, or
// a connection lost with a dying server, is noticed here instead of ending the program
// through Xlib's exit(1), so that the program ends in order.
#pragma once

#include <SDL.h>

namespace host::frontends::window {

// Starts watching the display of `window`; nothing where it is not on X.
void watch_display(SDL_Window* window);
// True once a request failed (the window is gone) or the connection was lost: the
// window must not be taken down then.
bool display_gone();
// Xlib's own handlers again; call before SDL closes the display.
void stop_watching_display();

}  // namespace host::frontends::window
