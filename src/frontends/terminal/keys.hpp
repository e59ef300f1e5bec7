// The terminal's keys as the PC's: one byte, or NUL + scan code for cursor and
// function keys; keypad digits as digits; typed letters as code page 437.
#pragma once

#include <string>

namespace host::frontends::terminal {

// paste_start, paste_end: the brackets of a paste; focus_lost: the terminal's window lost
// the keyboard (the releases of keys held now go elsewhere).
enum class InputKind { none, key, interrupt, suspend, resize, paste_start, paste_end, focus_lost };

struct TerminalInput {
  InputKind kind = InputKind::none;
  std::string key;  // for InputKind::key: 1 byte, or NUL + scan code
};

// Codes given to the keypad's application-mode sequences (ESC O p ...), which
// ncurses does not know by itself: keypad_code + the character the key stands for.
constexpr int keypad_code = 0x2000;
// Codes given to the brackets of a paste (ESC [ 200 ~ and ESC [ 201 ~).
constexpr int paste_start_code = 0x2100, paste_end_code = 0x2101;

// Teaches ncurses the keypad sequences and the paste brackets above. Call once after
// keypad mode is on.
void define_keypad_keys();

// One result of get_wch: status OK (a character) or KEY_CODE_YES (a key code).
TerminalInput translate_key(int status, unsigned ch);

}  // namespace host::frontends::terminal
