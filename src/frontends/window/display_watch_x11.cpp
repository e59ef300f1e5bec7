// The display watch on X: Xlib's error, I/O error and I/O error exit handlers.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "frontends/window/display_watch.hpp"

namespace host::frontends::window {
namespace {

// Xlib's handlers take no user data, so the watch is the file's.
struct Watch {
  Display* display = nullptr;
  XErrorHandler previous_error = nullptr;
  XIOErrorHandler previous_io_error = nullptr;
  bool gone = false;
};
Watch watch;

int on_error(Display*, XErrorEvent*) {
  watch.gone = true;  // a request on a window destroyed by another client, most likely
  return 0;
}

int on_io_error(Display*) {
  watch.gone = true;  // the server died, or another client killed this one
  return 0;
}

// Called after on_io_error, where Xlib would exit; returning leaves the display
// refusing every further request at once.
void on_io_error_exit(Display*, void*) {}

}  // namespace

void watch_display(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  watch = Watch{info.info.x11.display};
  watch.previous_error = XSetErrorHandler(on_error);
  watch.previous_io_error = XSetIOErrorHandler(on_io_error);
  XSetIOErrorExitHandler(watch.display, on_io_error_exit, nullptr);
}

bool display_gone() { return watch.gone; }

void stop_watching_display() {
  if (watch.display == nullptr) return;
  XSetErrorHandler(watch.previous_error);
  XSetIOErrorHandler(watch.previous_io_error);
  watch.display = nullptr;
}

}  // namespace host::frontends::window
