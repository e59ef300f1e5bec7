// The keyboard buffer.
#include "platform/keyboard.hpp"

namespace platform {

// The size is clipped to 2 before the narrowing cast, so a very long text cannot wrap round to a
// small length.
Key::Key(std::string_view key)
    : length(static_cast<std::uint8_t>(key.size() < 2 ? key.size() : 2)) {
  for (std::size_t i = 0; i < length; ++i) bytes[i] = key[i];
}

bool Keyboard::push(std::string_view key) {
  if (count == capacity || key.empty() || key.size() > 2) return false;
  // The free slot lies count places past the oldest key, wrapping round: first 13 and count 4 give
  // slot 2.
  Key& k = keys[(first + count) % capacity];
  k.length = static_cast<std::uint8_t>(key.size());
  for (std::size_t i = 0; i < key.size(); ++i) k.bytes[i] = key[i];
  ++count;
  return true;
}

bool Keyboard::pop(Key& key) {
  if (count == 0) return false;
  key = keys[first];
  first = (first + 1) % capacity;
  --count;
  return true;
}

}  // namespace platform
