// The seats' keys in a match.
#include "net/rooms/seat_keys.hpp"

#include <array>
#include <utility>

namespace net {
namespace {

// Player one's key and player two's for the same deed: north, south, east, west,
// attack, potion, wand.
constexpr std::array<std::pair<char, char>, 7> pairs = {
    {{'w', '8'}, {'s', '2'}, {'d', '6'}, {'a', '4'}, {'z', '1'}, {'e', '9'}, {'c', '3'}}};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

platform::Key seat_key(int seat, bool match_on, platform::Key key) {
  if (!match_on || key.length != 1) return key;
  const char c = key.bytes[0];
  for (const auto& [one, two] : pairs) {
    if (seat == 2 && lower(c) == one) {
      key.bytes[0] = two;
      return key;
    }
    if (seat == 1 && c == two) {
      key.bytes[0] = one;
      return key;
    }
  }
  return key;
}

}  // namespace net
