// SDL's key and text events as the keyboard layer's host key events. A press waits for
// the text SDL sends right after it, so the layer sees the key's place and character as one.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>

#include "host/keyboard/keyboard_layer.hpp"

namespace host::frontends::window {

// The host key of a press or release, before its text: the place (SDL's scancodes are
// the USB numbers), Num Lock, and for Ctrl with a letter its control code 1-26, as on
// the PC (no text comes then).
keyboard::HostKey host_key_of(const SDL_Keysym& k);

// Ctrl+C: the break, as in a terminal.
bool is_break(const SDL_Keysym& k);

// The characters of UTF-8 text (U+FFFD for a broken sequence).
std::u32string utf8_characters(const char* utf8);

class KeyEvents {
 public:
  void key_down(keyboard::KeyboardLayer& layer, const SDL_KeyboardEvent& e, std::uint64_t ms);
  void key_up(keyboard::KeyboardLayer& layer, const SDL_KeyboardEvent& e, std::uint64_t ms);
  // Text typed: the character of the press before it; any more (or text without a
  // press, from an input method) as keys pressed and let go at once.
  void text(keyboard::KeyboardLayer& layer, const char* utf8, std::uint64_t ms);
  // The press waiting for its text gets none (keys that type nothing): fed as it is.
  void flush(keyboard::KeyboardLayer& layer);

 private:
  std::optional<keyboard::HostEvent> press_;
};

}  // namespace host::frontends::window
