// Key presses and typed text to the PC's key codes.
#include "host/frontends/window/keys.hpp"

#include "platform/cp437.hpp"
#include "platform/key_script.hpp"

namespace host::frontends::window {

using namespace platform;
namespace {

// The result 0 means the key has no scan code here, which lets key_for_keydown test the value
// directly and go on to the keypad and Ctrl checks.
int scan_code_for(SDL_Keycode k) {
  switch (k) {
    case SDLK_UP: return scan::up;
    case SDLK_DOWN: return scan::down;
    case SDLK_LEFT: return scan::left;
    case SDLK_RIGHT: return scan::right;
    case SDLK_HOME: return scan::home;
    case SDLK_END: return scan::end;
    case SDLK_PAGEUP: return scan::pgup;
    case SDLK_PAGEDOWN: return scan::pgdn;
    case SDLK_INSERT: return scan::ins;
    case SDLK_DELETE: return scan::del;
    case SDLK_F11: return scan::f11;
    case SDLK_F12: return scan::f12;
    default: break;
  }
  // F1 to F10 are worked out from their distance to F1, so F3 gives scan::f1 + 2. F11 and F12 stay
  // outside this run and have their own cases above.
  if (k >= SDLK_F1 && k <= SDLK_F10) return scan::f1 + static_cast<int>(k - SDLK_F1);
  return 0;
}

// The keypad without Num Lock is the cursor block; with it, its digits come as text.
int keypad_scan_code(SDL_Keycode k) {
  switch (k) {
    case SDLK_KP_8: return scan::up;
    case SDLK_KP_2: return scan::down;
    case SDLK_KP_4: return scan::left;
    case SDLK_KP_6: return scan::right;
    case SDLK_KP_7: return scan::home;
    case SDLK_KP_1: return scan::end;
    case SDLK_KP_9: return scan::pgup;
    case SDLK_KP_3: return scan::pgdn;
    case SDLK_KP_0: return scan::ins;
    case SDLK_KP_PERIOD: return scan::del;
    default: return 0;
  }
}

}  // namespace

bool keypad_key(SDL_Keycode k) { return keypad_scan_code(k) != 0; }

std::string key_for_keydown(const SDL_KeyboardEvent& e) {
  const SDL_Keycode k = e.keysym.sym;
  const Uint16 mod = e.keysym.mod;
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "\r";
    case SDLK_ESCAPE: return "\x1b";
    case SDLK_BACKSPACE: return "\b";
    case SDLK_TAB: return "\t";
    default: break;
  }
  if (const int scan_code = scan_code_for(k)) return extended_key(scan_code);
  // With Num Lock on, the keypad's digits and point fall through to the empty result, so a digit
  // that also arrives as text is not queued twice.
  if (!(mod & KMOD_NUM))
    if (const int scan_code = keypad_scan_code(k)) return extended_key(scan_code);
  // Ctrl with a letter gives the control codes 1-26, as on the PC; no text comes then.
  if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && k >= SDLK_a && k <= SDLK_z)
    return std::string(1, static_cast<char>(k - SDLK_a + 1));
  return {};
}

std::string keys_for_text(const char* utf8) {
  std::string keys;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  while (*s != 0) {
    const unsigned char lead = *s++;
    // The lead byte tells how many continuation bytes follow: 0xE2 is at least 0xE0 but below
    // 0xF0, so two.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // The mask keeps the lead byte's payload bits. For E2 96 88 it is 0x0F and leaves 2; the loop
    // below then makes 0x96 and finally 0x2588.
    char32_t ch = extra == 0 ? lead : lead & (0x3F >> extra);
    if (lead >= 0x80 && extra == 0) ch = 0xFFFD;  // a stray continuation byte
    // The closing NUL is no continuation byte, so a sequence cut off at the end never reads past
    // it. A byte that breaks a sequence is left in place and read as the next lead.
    for (; extra > 0 && (*s & 0xC0) == 0x80; --extra, ++s) ch = (ch << 6) | (*s & 0x3F);
    if (extra > 0) ch = 0xFFFD;  // cut short
    const int code = cp437::from_unicode(ch);
    if (code > 0) keys += static_cast<char>(code);
  }
  return keys;
}

}  // namespace host::frontends::window
