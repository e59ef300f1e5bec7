// The terminal's keys into the keyboard layer: ncurses' keys (every one a press), or,
// where the terminal speaks the kitty keyboard protocol, its presses and releases; a
// paste arrives whole, as a fast typist's keys, its control keys left out.
#pragma once

#include <cstdint>
#include <optional>

#include "frontends/terminal/keys.hpp"
#include "frontends/terminal/kitty_keys.hpp"
#include "host/keyboard/keyboard_layer.hpp"

namespace host::frontends::terminal {

class TerminalKeys {
 public:
  // `kitty`: the terminal answered the protocol's query, and the flags are pushed.
  TerminalKeys(keyboard::RepeatMode mode, keyboard::KeyMap map, bool kitty);

  bool kitty() const { return kitty_; }
  // One result of get_wch: keys go to the layer (unless `keep` is false: the game is
  // held); the rest (break, suspend, resize) is the front end's.
  InputKind read(int status, unsigned ch, std::uint64_t now_ms, bool keep);
  void deliver(std::uint64_t now_ms, platform::Keyboard& buffer) { layer_.deliver(now_ms, buffer); }
  std::optional<std::uint64_t> next_repeat_ms() const { return layer_.next_repeat_ms(); }
  // The releases of the keys held now will not come (the program was stopped).
  void release_all() { layer_.release_all(); }

 private:
  void feed(keyboard::Action action, const keyboard::HostKey& key, std::uint64_t now_ms, bool tap);

  keyboard::KeyboardLayer layer_;
  bool kitty_;
  KittyKeyReader reader_;
  bool pasting_ = false;
  std::uint64_t paste_ms_ = 0;  // when the paste's last key came
};

}  // namespace host::frontends::terminal
