// The two players' keys on the pads.
#include "host/keyboard/gamepad_keys.hpp"

#include <array>

namespace host::keyboard {
namespace {

struct PadKey {
  Place place;
  char32_t character;
};

constexpr Place letter(char c) { return static_cast<Place>(place::key_a + (c - 'a')); }
constexpr Place keypad(int digit) { return static_cast<Place>(place::numpad1 + digit - 1); }

// Up, down, left, right, south: player one's letters by place, so that a key map sees
// them as those keys; player two's digits as the keypad types them with Num Lock on.
constexpr std::array<PadKey, 5> player_one = {{{letter('w'), U'w'},
                                               {letter('s'), U's'},
                                               {letter('a'), U'a'},
                                               {letter('d'), U'd'},
                                               {letter('z'), U'z'}}};
constexpr std::array<PadKey, 5> player_two = {{{keypad(8), U'8'},
                                               {keypad(2), U'2'},
                                               {keypad(4), U'4'},
                                               {keypad(6), U'6'},
                                               {keypad(1), U'1'}}};

}  // namespace

std::optional<HostKey> gamepad_key(int pad, PadControl control) {
  if (pad < 0 || pad > 1) return std::nullopt;
  if (control == PadControl::start) return HostKey{place::enter, 0, false};
  if (control == PadControl::back) return HostKey{place::escape, 0, false};
  const PadKey& k = (pad == 0 ? player_one : player_two)[static_cast<std::size_t>(control)];
  return HostKey{k.place, k.character, pad == 1};
}

}  // namespace host::keyboard
