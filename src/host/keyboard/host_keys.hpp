// Host keys as the keyboard layer sees them (a physical place, the character typed, Num
// Lock) and the PC key a host key gives on a PC keyboard of its own, before any key map.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/machine.hpp"

namespace host::keyboard {

// A key's physical place: its USB HID usage number (SDL's scancodes are the same
// numbers), named as browsers name them ("KeyW", "ArrowUp", "Numpad8"). 0: unknown.
using Place = std::uint16_t;

namespace place {
constexpr Place none = 0, key_a = 4, key_z = 29, digit1 = 30, digit0 = 39;
constexpr Place enter = 40, escape = 41, backspace = 42, tab = 43, space = 44;
constexpr Place f1 = 58, f10 = 67, f11 = 68, f12 = 69;
constexpr Place insert = 73, home = 74, page_up = 75, del = 76, end = 77, page_down = 78;
constexpr Place arrow_right = 79, arrow_left = 80, arrow_down = 81, arrow_up = 82;
constexpr Place numpad_enter = 88, numpad1 = 89, numpad9 = 97, numpad0 = 98, numpad_decimal = 99;
constexpr Place control_left = 224, shift_left = 225, alt_left = 226;
constexpr Place control_right = 228, shift_right = 229, alt_right = 230;
}  // namespace place

// The place of a name ("KeyW", case as browsers write it), or none.
std::optional<Place> place_named(std::string_view name);
// The name of a place ("Place123" for one without a name).
std::string place_name(Place p);

// One host key as pressed: where it is and what it typed.
struct HostKey {
  Place place = place::none;  // 0 where the host does not say (terminals)
  char32_t character = 0;     // the character typed (Unicode, control codes too); 0: none
  bool num_lock = false;      // Num Lock was on (matters for the keypad only)
  bool operator==(const HostKey&) const = default;
};

bool keypad_place(Place p);  // the keypad's digits and point

// A PC key: the BIOS's character and scan code. The buffer keeps the character, or
// NUL + scan code when the character is 0 (an extended key).
struct PcKey {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  bool operator==(const PcKey&) const = default;
  bool empty() const { return character == 0 && scan == 0; }
  platform::Key key() const;  // as the buffer holds it; length 0 for an empty key
};

// What a host key gives on the PC's own keyboard: cursor, function and editing keys
// by place, the keypad as digits with Num Lock and as the cursor block without, every
// other key by the character it typed (code page 437; none when it has no glyph).
PcKey pc_key_for(const HostKey& key);

// The host key that gives a PC key as the buffer holds it (1 byte, or NUL + scan
// code): how a front end that only knows PC keys (the terminal) feeds the layer.
HostKey host_key_for(std::string_view pc_key);

}  // namespace host::keyboard
