// The terminal's keys, pastes and key releases into the keyboard layer.
#include "frontends/terminal/input.hpp"

namespace host::frontends::terminal {
namespace {

// A paste whose closing bracket never comes ends when its keys stop this long.
constexpr std::uint64_t paste_pause_ms = 1000;

}  // namespace

TerminalKeys::TerminalKeys(keyboard::RepeatMode mode, keyboard::KeyMap map, bool kitty)
    : layer_(mode, std::move(map), kitty), kitty_(kitty) {}

InputKind TerminalKeys::read(int status, unsigned ch, std::uint64_t now_ms, bool keep) {
  KittyInput in;
  if (kitty_) {
    in = reader_.feed(status, ch);
  } else {
    const TerminalInput t = translate_key(status, ch);
    in.kind = t.kind;
    if (t.kind == InputKind::key) in.key = keyboard::host_key_for(t.key);
  }
  if (in.kind == InputKind::none) return in.kind;
  if (pasting_ && now_ms - paste_ms_ >= paste_pause_ms) pasting_ = false;
  switch (in.kind) {
    case InputKind::paste_start:
      pasting_ = true;
      paste_ms_ = now_ms;
      return InputKind::none;
    case InputKind::paste_end: pasting_ = false; return InputKind::none;
    case InputKind::focus_lost: layer_.release_all(); return InputKind::none;
    case InputKind::interrupt:
    case InputKind::suspend:
      if (pasting_) return InputKind::none;  // pasted text, not the user's Ctrl key
      return in.kind;
    case InputKind::key:
      if (pasting_) paste_ms_ = now_ms;
      // While the game is held keys are dropped, but not releases: a key let go then
      // must not go on repeating.
      if (keep || in.action == keyboard::Action::up) feed(in.action, in.key, now_ms, in.tap);
      return InputKind::none;
    default: return in.kind;
  }
}

void TerminalKeys::feed(keyboard::Action action, const keyboard::HostKey& key, std::uint64_t now_ms,
                        bool tap) {
  layer_.feed({action, key, now_ms, pasting_});
  if (tap) layer_.feed({keyboard::Action::up, key, now_ms, pasting_});
}

}  // namespace host::frontends::terminal
