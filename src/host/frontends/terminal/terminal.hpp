// [x] 16 colours: direct RGB, 256, 16, 8 + bold  [x] blink in software
// [x] code page 437 glyphs (ASCII stand-ins without UTF-8)  [x] PC keys, Escape at once
// [x] sleeping polls  [x] resize, too-small message  [x] restore on every exit  [x] Ctrl+Z
// [x] key maps, a held key's repeats thinned to the PC's rate
// [x] graphics screen in half blocks  [x] last-screen echo  [ ] sound (BEL only)
// The terminal front end (ncursesw): the 80x25 screen in any modern terminal, drawing
// only the cells that changed since the last poll. Registers itself as "terminal".
#pragma once

#include <memory>

#include "host/options.hpp"
#include "platform/frontend.hpp"

namespace host::frontends::terminal {

// Throws std::runtime_error with a one-line message when standard input/output is
// not a terminal or TERM cannot be used.
std::unique_ptr<platform::Frontend> make_terminal_frontend(const Options& options);

}  // namespace host::frontends::terminal
