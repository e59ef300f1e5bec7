// SDL key presses, releases and typed text into the keyboard layer.
#include "frontends/window/keys.hpp"

namespace host::frontends::window {

using keyboard::Action;
using keyboard::HostEvent;
using keyboard::HostKey;

namespace {

// With Alt down as well, no control code is set, so the character stays 0 and text that follows
// can still fill it.
bool ctrl_letter(const SDL_Keysym& k) {
  return (k.mod & KMOD_CTRL) && !(k.mod & KMOD_ALT) && k.sym >= SDLK_a && k.sym <= SDLK_z;
}

}  // namespace

HostKey host_key_of(const SDL_Keysym& k) {
  HostKey key;
  key.place = static_cast<keyboard::Place>(k.scancode);
  key.num_lock = (k.mod & KMOD_NUM) != 0;
  // Ctrl+C gives 3, for example. Being nonzero, the code also keeps text() from putting a typed
  // character in its place.
  if (ctrl_letter(k)) key.character = static_cast<char32_t>(k.sym - SDLK_a + 1);
  return key;
}

bool is_break(const SDL_Keysym& k) { return ctrl_letter(k) && k.sym == SDLK_c; }

std::u32string utf8_characters(const char* utf8) {
  std::u32string out;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  while (*s != 0) {
    const unsigned char lead = *s++;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three bytes to
    // follow. C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
    char32_t ch = extra == 0 ? lead : lead & (0x3F >> extra);
    if (lead >= 0x80 && extra == 0) ch = 0xFFFD;  // a stray continuation byte
    // Stops at the first byte that is no continuation, the closing zero included, so it never
    // reads past the end; that byte is then taken as the next lead.
    for (; extra > 0 && (*s & 0xC0) == 0x80; --extra, ++s) ch = (ch << 6) | (*s & 0x3F);
    if (extra > 0) ch = 0xFFFD;  // cut short
    out += ch;
  }
  return out;
}

void KeyEvents::key_down(keyboard::KeyboardLayer& layer, const SDL_KeyboardEvent& e,
                         std::uint64_t ms) {
  // An earlier press still waiting goes first, which keeps the events in the order they were
  // typed.
  flush(layer);
  press_ = HostEvent{e.repeat ? Action::repeat : Action::down, host_key_of(e.keysym), ms};
}

void KeyEvents::key_up(keyboard::KeyboardLayer& layer, const SDL_KeyboardEvent& e,
                       std::uint64_t ms) {
  flush(layer);
  const HostKey key = host_key_of(e.keysym);
  if (key.place != keyboard::place::none) layer.feed({Action::up, key, ms});
}

void KeyEvents::text(keyboard::KeyboardLayer& layer, const char* utf8, std::uint64_t ms) {
  for (const char32_t ch : utf8_characters(utf8)) {
    // Only the first character joins the waiting press: flush() empties press_, so the rest of the
    // text takes the path below.
    if (press_ && press_->key.character == 0) {
      press_->key.character = ch;
      flush(layer);
      continue;
    }
    flush(layer);
    const HostKey key{keyboard::place::none, ch, false};
    layer.feed({Action::down, key, ms});
    layer.feed({Action::up, key, ms});
  }
}

void KeyEvents::flush(keyboard::KeyboardLayer& layer) {
  if (press_) layer.feed(*press_);
  press_.reset();
}

}  // namespace host::frontends::window
