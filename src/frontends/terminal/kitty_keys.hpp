// The kitty keyboard protocol's key reports (CSI code;modifiers:event;text u and the
// cursor and function keys' CSI forms) as host key presses, repeats and releases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontends/terminal/keys.hpp"
#include "host/keyboard/keyboard_layer.hpp"

namespace host::frontends::terminal {

// The flags pushed: disambiguate (1), report event types (2), alternate keys (4), every
// key as an escape code (8, so the keypad is told from the digits), associated text (16).
constexpr int kitty_flags = 1 | 2 | 4 | 8 | 16;

struct KittyInput {
  InputKind kind = InputKind::none;
  keyboard::Action action = keyboard::Action::down;
  keyboard::HostKey key;
  bool tap = false;  // plain text (a paste): pressed with no release to come
};

class KittyKeyReader {
 public:
  // One result of get_wch with ncurses' own key translation off: an input once a
  // sequence is complete, nothing meanwhile.
  KittyInput feed(int status, unsigned ch);

 private:
  KittyInput sequence(char final);
  KittyInput key_event(std::uint32_t code, std::uint32_t shifted, std::uint32_t base,
                       unsigned modifiers, int event, char32_t text);

  enum class State { text, escape, csi };
  State state_ = State::text;
  std::string params_;
  // The keys down and what they were reported as, so a release names the same key.
  struct Down {
    std::uint32_t code;
    keyboard::HostKey key;
  };
  std::vector<Down> down_;
};

}  // namespace host::frontends::terminal
