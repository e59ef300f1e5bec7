// The X display's window manager announces itself on the root window.
#include "frontends/window/window_manager.hpp"

#ifdef IRONPIT_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace host::frontends::window {

// Where no X display is involved, or SDL cannot tell, the answer is true.
bool window_manager_running(SDL_Window* window) {
#ifdef IRONPIT_HAVE_X11
  SDL_SysWMinfo info;
  // SDL reads this version to learn the struct's layout, so it must be set before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  // With True the atom is only looked up: None means nobody on this display has ever named it.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A property that is not there still returns Success, so type and count decide.
  const bool found =
      XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success &&
      type == XA_WINDOW && count == 1;
  if (data != nullptr) XFree(data);
  return found;
#else
  (void)window;
  return true;
#endif
}

}  // namespace host::frontends::window
