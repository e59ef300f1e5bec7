// A browser key event's `code` and `key` as a place and a character.
#include "frontends/web/browser_keys.hpp"

namespace host::frontends::web {
namespace {

// The one character of `key` as a code point, or 0 when it is more (a key name).
char32_t single_character(std::string_view key) {
  if (key.empty()) return 0;
  const auto lead = static_cast<unsigned char>(key[0]);
  const std::size_t length = lead < 0x80    ? 1
                             : lead >= 0xF0 ? 4
                             : lead >= 0xE0 ? 3
                             : lead >= 0xC0 ? 2
                                            : 0;
  if (length == 0 || key.size() != length) return 0;
  char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(key[i]);
    if ((next & 0xC0) != 0x80) return 0;
    ch = (ch << 6) | (next & 0x3F);
  }
  return ch;
}

}  // namespace

keyboard::HostKey host_key_for_browser(std::string_view code, std::string_view key,
                                       BrowserModifiers m) {
  keyboard::HostKey k;
  k.num_lock = m.num_lock;
  k.place = keyboard::place_named(code).value_or(
      keyboard::place_named(key).value_or(keyboard::place::none));
  char32_t ch = single_character(key);
  if (m.alt) {
    ch = 0;
  } else if (m.ctrl) {
    const bool letter = (ch >= U'a' && ch <= U'z') || (ch >= U'A' && ch <= U'Z');
    ch = letter ? (ch & 0x1F) : 0;
  }
  k.character = ch;
  return k;
}

}  // namespace host::frontends::web
