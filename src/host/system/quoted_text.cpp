// Quoting outside text for messages.
#include "host/system/quoted_text.hpp"

namespace host {
namespace {

constexpr char hex[] = "0123456789ABCDEF";

// The byte must be unsigned: a negative char would index before the start of the digits. 0x9B
// picks digits 9 and 11, giving \x9B.
void append_hex(std::string& out, unsigned char byte) {
  out += "\\x";
  out += hex[byte >> 4];
  out += hex[byte & 0x0F];
}

}  // namespace

std::string quoted(std::string_view text, std::size_t limit) {
  std::string out = "'";
  // The limit counts bytes of input, not of output: 80 control bytes become 320 characters. substr
  // stops at the end of a shorter text.
  for (const char c : text.substr(0, limit)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\')
      out += c;
    else
      append_hex(out, byte);
  }
  if (text.size() > limit) out += "...";
  return out + "'";
}

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // A whole UTF-8 sequence stays; a C1 control, or a byte of no whole sequence, does not.
    const std::size_t length = byte < 0x80                    ? 1
                               : byte >= 0xC2 && byte <= 0xDF ? 2
                               : byte >= 0xE0 && byte <= 0xEF ? 3
                               : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                              : 0;
    // The length test comes first, so the loop below never reads past the end; a sequence cut
    // short there is not whole.
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k)
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    // C2 9B is a control and C2 A0 is not. Testing whole first guarantees that the second byte
    // exists.
    const bool control = byte < 0x20 || byte == 0x7F ||
                         (byte == 0xC2 && whole && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    // A whole control has all its bytes escaped, but a broken sequence only its first, so the next
    // byte is judged afresh: E2 41 gives \xE2 and then A.
    if (!whole || control) {
      for (std::size_t k = 0; k < (whole ? length : 1); ++k)
        append_hex(out, static_cast<unsigned char>(text[i + k]));
      i += whole ? length : 1;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace host
