// Quoting outside text for messages.
#include "host/quoted_text.hpp"

namespace host {

std::string quoted(std::string_view text, std::size_t limit) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out = "'";
  for (const char c : text.substr(0, limit)) {
    // Unsigned, so that bytes past ASCII do not become negative indexes into hex; 0x1B comes out
    // as \x1B.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 0x0F];
    }
  }
  // limit counts input bytes, not the longer escaped output.
  if (text.size() > limit) out += "...";
  return out + "'";
}

}  // namespace host
