// Browser key names and typed characters to the PC's key codes.
#include "host/frontends/web/browser_keys.hpp"

#include <array>
#include <utility>

#include "platform/cp437.hpp"
#include "platform/key_script.hpp"

namespace platform {
namespace {

// Translates a browser key in order of precedence: four fixed control keys, then named keys with a
// scan code, then a single typed character. Here 0 means that the name has no scan code, which
// sends key_for_browser on to decode the text as UTF-8 and look it up in code page 437. What fits
// none of these gives an empty string.
int scan_code_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, int>, 10> named{{
      {"ArrowUp", scan::up},     {"ArrowDown", scan::down}, {"ArrowLeft", scan::left},
      {"ArrowRight", scan::right}, {"Home", scan::home},    {"End", scan::end},
      {"PageUp", scan::pgup},    {"PageDown", scan::pgdn},  {"Insert", scan::ins},
      {"Delete", scan::del},
  }};
  for (const auto& [name, code] : named)
    if (key == name) return code;
  if (key == "F11") return scan::f11;
  if (key == "F12") return scan::f12;
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int n = 0;
    for (char c : key.substr(1)) {
      if (c < '0' || c > '9') return 0;
      // "F10" builds 1, then 10, and gives scan::f1 + 9; "F5" gives scan::f1 + 4.
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 10) return scan::f1 + n - 1;
  }
  return 0;
}

// The one character of `key` as a code point, or 0 when it is more (a key name).
char32_t single_character(std::string_view key) {
  if (key.empty()) return 0;
  const auto lead = static_cast<unsigned char>(key[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || key.size() != length) return 0;
  // The shift masks off the lead byte's length bits. For "é", bytes C3 A9, the mask is 0x1F and
  // leaves 3; the loop then makes (3 << 6) | 0x29 = 0xE9.
  char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(key[i]);
    if ((next & 0xC0) != 0x80) return 0;
    ch = (ch << 6) | (next & 0x3F);
  }
  return ch;
}

}  // namespace

std::string key_for_browser(std::string_view key, bool ctrl, bool alt) {
  if (key == "Enter") return "\r";
  if (key == "Escape") return "\x1b";
  if (key == "Backspace") return "\b";
  if (key == "Tab") return "\t";
  if (const int scan_code = scan_code_for(key)) return extended_key(scan_code);
  const char32_t ch = single_character(key);
  // Alt drops characters only: Enter, the arrows and the other named keys have already returned
  // above, whatever is held.
  if (ch == 0 || alt) return {};
  // Ctrl with a letter gives the control codes 1-26, as on the PC.
  if (ctrl) {
    // Ctrl with 'c' gives 99 - 97 + 1 = 3; the upper-case range below gives the same codes with
    // Shift or Caps Lock.
    if (ch >= 'a' && ch <= 'z') return std::string(1, static_cast<char>(ch - 'a' + 1));
    if (ch >= 'A' && ch <= 'Z') return std::string(1, static_cast<char>(ch - 'A' + 1));
    return {};
  }
  const int code = cp437::from_unicode(ch);
  return code > 0 ? std::string(1, static_cast<char>(code)) : std::string();
}

}  // namespace platform
