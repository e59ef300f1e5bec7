// Browser keyboard events as the keyboard layer's host keys.
#pragma once

#include <string_view>

#include "host/keyboard/host_keys.hpp"

namespace host::frontends::web {

struct BrowserModifiers {
  bool ctrl = false;
  bool alt = false;  // Alt itself; AltGr, which types characters, is not Alt
  bool num_lock = false;
};

// The host key of a keydown or keyup: its place from `code` ("KeyW", "Numpad8"; where the
// browser gives none, from a `key` that names a key, such as "Enter"), its character
// from `key` when that is one character ("w", "8", "é"). Ctrl with a letter types the
// control codes 1-26, as on the PC; Alt types nothing.
keyboard::HostKey host_key_for_browser(std::string_view code, std::string_view key,
                                       BrowserModifiers m);

}  // namespace host::frontends::web
