// Translating ncurses' keys into the PC's keys.
#define NCURSES_WIDECHAR 1
#include "frontends/terminal/keys.hpp"

#include <curses.h>

#include <array>

#include "platform/cp437.hpp"
#include "platform/key_script.hpp"

namespace host::frontends::terminal {

using namespace platform;
namespace {

constexpr int ctrl_c = 3;
constexpr int ctrl_z = 26;

TerminalInput key(std::string k) { return {InputKind::key, std::move(k)}; }
// The cast keeps the low eight bits, so code page 437 values from 128 to 255 still fit the one
// char of the key string.
TerminalInput byte(int b) { return key(std::string(1, static_cast<char>(b))); }

struct KeyScan {
  int curses_key;
  int scan_code;
};

constexpr std::array<KeyScan, 10> cursor_keys = {{
    {KEY_UP, scan::up},
    {KEY_DOWN, scan::down},
    {KEY_LEFT, scan::left},
    {KEY_RIGHT, scan::right},
    {KEY_HOME, scan::home},
    {KEY_END, scan::end},
    {KEY_PPAGE, scan::pgup},
    {KEY_NPAGE, scan::pgdn},
    {KEY_IC, scan::ins},
    {KEY_DC, scan::del},
}};

// The keypad's own codes in ncurses (corners and centre), read as Num Lock digits.
struct KeyChar {
  int curses_key;
  char ch;
};
constexpr std::array<KeyChar, 6> keypad_keys = {{
    {KEY_A1, '7'},
    {KEY_A3, '9'},
    {KEY_B2, '5'},
    {KEY_C1, '1'},
    {KEY_C3, '3'},
    {KEY_ENTER, 13},
}};

}  // namespace

// Registers each sequence under a private key code that translate_key turns back into a character.
// The two strings pair up by index, so they must keep the same length and order: 'k' is matched
// with '+' (43) and gets 0x2000 + 43 = 0x202B.
void define_keypad_keys() {
  // Application keypad mode (set with the keypad's "keypad transmit" string) sends
  // ESC O and a letter for each key; only a few have terminfo names.
  static constexpr std::string_view keys = "pqrstuvwxyMnkmjoX";
  static constexpr std::string_view chars = "0123456789\r.+-*/=";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const char seq[4] = {'\033', 'O', keys[i], '\0'};
    define_key(seq, keypad_code + static_cast<unsigned char>(chars[i]));
  }
  define_key("\033[200~", paste_start_code);
  define_key("\033[201~", paste_end_code);
}

// The status is tested first because the same number can be a key code or a character. Input with
// no PC equivalent comes back as a default TerminalInput, whose kind is none.
TerminalInput translate_key(int status, unsigned ch) {
  if (status == KEY_CODE_YES) {
    if (ch == KEY_RESIZE) return {InputKind::resize, {}};
    if (ch == paste_start_code) return {InputKind::paste_start, {}};
    if (ch == paste_end_code) return {InputKind::paste_end, {}};
    // The lower bound is exclusive because offset 0 would yield a lone NUL, the byte that
    // introduces a scan code. The paste codes start at 0x2100, beyond this range.
    if (ch > keypad_code && ch < keypad_code + 128) return byte(static_cast<int>(ch - keypad_code));
    for (const auto& k : cursor_keys)
      if (static_cast<int>(ch) == k.curses_key) return key(extended_key(k.scan_code));
    for (const auto& k : keypad_keys)
      if (static_cast<int>(ch) == k.curses_key) return byte(k.ch);
    // Relies on the scan codes of F1 to F10 being consecutive: F3 becomes scan::f1 + 2. F11 and
    // F12 are looked up by their own names.
    if (ch >= static_cast<unsigned>(KEY_F(1)) && ch <= static_cast<unsigned>(KEY_F(10)))
      return key(extended_key(scan::f1 + static_cast<int>(ch - KEY_F(1))));
    if (ch == static_cast<unsigned>(KEY_F(11))) return key(extended_key(scan::f11));
    if (ch == static_cast<unsigned>(KEY_F(12))) return key(extended_key(scan::f12));
    if (ch == KEY_BACKSPACE) return byte(8);
    return {};
  }
  if (status != OK || ch == 0) return {};
  // Both control tests must precede the ch < 127 case, which would pass 3 and 26 on as ordinary
  // bytes.
  if (ch == ctrl_c) return {InputKind::interrupt, {}};
  if (ch == ctrl_z) return {InputKind::suspend, {}};
  if (ch == '\n' || ch == '\r') return byte(13);
  if (ch == 127) return byte(8);  // the Backspace key of most terminals
  if (ch < 127) return byte(static_cast<int>(ch));
  // Only characters from 128 up get here; a negative result means code page 437 lacks the
  // character, and the key is dropped.
  const int code = cp437::from_unicode(static_cast<char32_t>(ch));
  if (code < 0) return {};
  return byte(code);
}

}  // namespace host::frontends::terminal
