// How the comforts take a key.
#include "platform/comforts.hpp"

namespace platform {

std::string capital_key(const Comforts& c, std::string_view key) {
  std::string k(key);
  if (c.any_case && k.size() == 1 && k[0] >= 'a' && k[0] <= 'z')
    k[0] = static_cast<char>(k[0] - 32);
  return k;
}

std::string_view arrow_key(const Comforts& c, std::string_view key) {
  if (!c.arrows || key.size() != 2 || key[0] != '\0') return key;
  switch (key[1]) {
    case 72: return "8";  // Up
    case 80: return "2";  // Down
    case 75: return "4";  // Left
    case 77: return "6";  // Right
    default: return key;
  }
}

}  // namespace platform
