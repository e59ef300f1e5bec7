// The display watch where the build has no X library: nothing to watch.
#include "frontends/window/display_watch.hpp"

namespace host::frontends::window {

void watch_display(SDL_Window*) {}
bool display_gone() { return false; }
void stop_watching_display() {}

}  // namespace host::frontends::window
