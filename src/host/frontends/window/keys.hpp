// SDL keyboard events as the PC's keys: one byte, or NUL + scan code for an extended key.
#pragma once

#include <SDL.h>

#include <string>

namespace host::frontends::window {

// The key a key press gives, or "" when the press brings no key of its own (printable
// text comes as SDL_TEXTINPUT instead; modifiers alone bring nothing).
std::string key_for_keydown(const SDL_KeyboardEvent& e);

// True for the keypad's digit and point keys. Without Num Lock they are the cursor
// block, unless the system types their digits anyway (its Num Lock state can differ
// from the one a key press reports); so a caller lets a digit typed right after one
// stand instead of its cursor key.
bool keypad_key(SDL_Keycode k);

// The code page 437 keys typed as UTF-8 text; characters without a glyph are dropped.
std::string keys_for_text(const char* utf8);

}  // namespace host::frontends::window
