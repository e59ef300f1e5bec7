// The machine's keyboard side: the PC's keyboard buffer, and the interface of what
// types into it at each key poll besides the script and the user (a computer player).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

struct Screen;

// One key as the poll gives it: one byte, or NUL + scan code for an extended key.
struct Key {
  std::array<char, 2> bytes{};
  std::uint8_t length = 0;

  Key() = default;
  explicit Key(std::string_view key);  // the first two bytes at most
  std::string_view view() const { return {bytes.data(), length}; }
  bool empty() const { return length == 0; }
  std::size_t size() const { return length; }
  bool operator==(const Key&) const = default;
  bool operator==(std::string_view key) const { return view() == key; }
};

// The PC's keyboard buffer: 15 keys; a key typed while it is full is dropped.
struct Keyboard {
  static constexpr int capacity = 15;
  std::array<Key, capacity> keys{};
  int first = 0;
  int count = 0;

  bool push(std::string_view key);  // false (and dropped) when full or empty
  bool pop(Key& key);
  bool empty() const { return count == 0; }
};

// Types into the buffer at each key poll, after the script and the user, seeing only
// the screen as it stands.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual void poll(const Screen& screen, Keyboard& keyboard) = 0;
};

}  // namespace platform
