// Whether the display answers at all: a display that takes the connection and never
// answers (a stale forwarded X display) would hold SDL's start for ever.
#pragma once

#include <string>

namespace host::frontends::window {

// Starts SDL's video in a child process and waits up to `limit_ms` for it to finish.
// "" when it came up, else a one-line reason. SDL's hints must be set before.
std::string probe_display(int limit_ms);

}  // namespace host::frontends::window
