// The names of key places and the PC keyboard's own translation of host keys.
#include "host/keyboard/host_keys.hpp"

#include <array>
#include <string>

#include "platform/cp437.hpp"
#include "platform/key_script.hpp"

namespace host::keyboard {
namespace {

struct PlaceName {
  Place place;
  std::string_view name;
};

// The places without a regular run of numbers (letters, digits, F keys, keypad digits
// are worked out from their first).
constexpr std::array<PlaceName, 46> named_places = {{
    {40, "Enter"},
    {41, "Escape"},
    {42, "Backspace"},
    {43, "Tab"},
    {44, "Space"},
    {45, "Minus"},
    {46, "Equal"},
    {47, "BracketLeft"},
    {48, "BracketRight"},
    {49, "Backslash"},
    {51, "Semicolon"},
    {52, "Quote"},
    {53, "Backquote"},
    {54, "Comma"},
    {55, "Period"},
    {56, "Slash"},
    {57, "CapsLock"},
    {70, "PrintScreen"},
    {71, "ScrollLock"},
    {72, "Pause"},
    {73, "Insert"},
    {74, "Home"},
    {75, "PageUp"},
    {76, "Delete"},
    {77, "End"},
    {78, "PageDown"},
    {79, "ArrowRight"},
    {80, "ArrowLeft"},
    {81, "ArrowDown"},
    {82, "ArrowUp"},
    {83, "NumLock"},
    {84, "NumpadDivide"},
    {85, "NumpadMultiply"},
    {86, "NumpadSubtract"},
    {87, "NumpadAdd"},
    {88, "NumpadEnter"},
    {99, "NumpadDecimal"},
    {100, "IntlBackslash"},
    {224, "ControlLeft"},
    {225, "ShiftLeft"},
    {226, "AltLeft"},
    {227, "MetaLeft"},
    {228, "ControlRight"},
    {229, "ShiftRight"},
    {230, "AltRight"},
    {231, "MetaRight"},
}};

// A run of places numbered in order: name = prefix + the n-th of `suffixes`.
struct PlaceRun {
  Place first;
  std::string_view prefix;
  // Sized for the longest run, the letters. Shorter runs leave empty strings at the end, so loops
  // must stop at count, or a bare prefix such as "F" would match one of them.
  std::array<std::string_view, 26> suffixes;
  int count;
};
// The suffixes follow the place numbers, which put 0 after 9: "Digit0" is the tenth, 30 + 9 = 39.
const std::array<PlaceRun, 4> place_runs = {{
    {place::key_a,
     "Key",
     {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
      "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"},
     26},
    {place::digit1, "Digit", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}, 10},
    {place::f1, "F", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}, 12},
    {place::numpad1, "Numpad", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}, 10},
}};

// Keys that give the same PC key whatever the layout, and the keypad without Num Lock.
struct PlaceKey {
  Place place;
  PcKey key;
};
// pc_key_for searches this table by place and host_key_for by PC key. An entry with character 0 is
// an extended key; the others carry both the character and the scan code.
constexpr std::array<PlaceKey, 17> fixed_keys = {{
    {place::enter, {13, 28}},
    {place::numpad_enter, {13, 28}},
    {place::escape, {27, 1}},
    {place::backspace, {8, 14}},
    {place::tab, {9, 15}},
    {place::arrow_up, {0, platform::scan::up}},
    {place::arrow_down, {0, platform::scan::down}},
    {place::arrow_left, {0, platform::scan::left}},
    {place::arrow_right, {0, platform::scan::right}},
    {place::home, {0, platform::scan::home}},
    {place::end, {0, platform::scan::end}},
    {place::page_up, {0, platform::scan::pgup}},
    {place::page_down, {0, platform::scan::pgdn}},
    {place::insert, {0, platform::scan::ins}},
    {place::del, {0, platform::scan::del}},
    {place::f11, {0, platform::scan::f11}},
    {place::f12, {0, platform::scan::f12}},
}};

// The keypad's digit keys in place order (1-9, 0, point): their characters and the
// scan codes they share with the cursor block (the 5 has none of its own there).
constexpr std::string_view keypad_chars = "1234567890.";
// Must stay in step with keypad_chars, since one index reads both: the 8 is at index 7, with scan
// code 72.
constexpr std::array<std::uint8_t, 11> keypad_scans = {79, 80, 81, 75, 76, 77, 71, 72, 73, 82, 83};

// Gives 0 to 8 for the digits 1 to 9, 9 for the 0 and 10 for the point, which lies outside the
// subtraction's range check, and -1 for any other place.
int keypad_index(Place p) {
  if (p >= place::numpad1 && p <= place::numpad0) return p - place::numpad1;
  return p == place::numpad_decimal ? 10 : -1;
}

}  // namespace

// Names are matched exactly, case included. The single names are tried first, then each run by its
// prefix and the rest of the name: "F12" leaves "12", the suffix at index 11, so 58 + 11 = 69.
std::optional<Place> place_named(std::string_view name) {
  for (const PlaceName& p : named_places)
    if (p.name == name) return p.place;
  for (const PlaceRun& run : place_runs) {
    if (name.substr(0, run.prefix.size()) != run.prefix) continue;
    for (int i = 0; i < run.count; ++i)
      if (name.substr(run.prefix.size()) == run.suffixes[i])
        return static_cast<Place>(run.first + i);
  }
  return std::nullopt;
}

// The reverse of place_named for places that have a name. The "Place" form with a number is for
// display only: place_named does not read it back.
std::string place_name(Place p) {
  for (const PlaceName& n : named_places)
    if (n.place == p) return std::string(n.name);
  for (const PlaceRun& run : place_runs)
    if (p >= run.first && p < run.first + run.count)
      return std::string(run.prefix) + std::string(run.suffixes[p - run.first]);
  return "Place" + std::to_string(p);
}

bool keypad_place(Place p) { return keypad_index(p) >= 0; }

platform::Key PcKey::key() const {
  platform::Key k;
  // The character wins over the scan code, so Enter (13, 28) becomes the single byte 13 and its
  // scan code is not in the result. Only a key without a character takes the two-byte form.
  if (character != 0) {
    k.bytes = {static_cast<char>(character), 0};
    k.length = 1;
  } else if (scan != 0) {
    k.bytes = {'\0', static_cast<char>(scan)};
    k.length = 2;
  }
  return k;
}

// The order of the checks matters: places with a fixed meaning come first, so Enter or an arrow
// gives its PC key whatever character came with the press. Only what is left is decided by the
// character typed.
PcKey pc_key_for(const HostKey& key) {
  for (const PlaceKey& f : fixed_keys)
    if (f.place == key.place) return f.key;
  if (key.place >= place::f1 && key.place <= place::f10)
    return {0, static_cast<std::uint8_t>(platform::scan::f1 + key.place - place::f1)};
  if (const int i = keypad_index(key.place); i >= 0) {
    const auto digit = static_cast<std::uint8_t>(keypad_chars[i]);
    // A system may type the digit whatever Num Lock state the press reports.
    const bool typed_digit = key.character == digit || (i == 10 && key.character == U',');
    // The typed character is kept where there is one, so a decimal key that types a comma gives a
    // comma. The digit from the table fills in when Num Lock is on but the press brought no
    // character.
    if (typed_digit || key.num_lock)
      return {static_cast<std::uint8_t>(key.character ? key.character : digit), keypad_scans[i]};
    // Index 4 is the 5, which gives an empty key here although the table holds 76 for it.
    return {0, i == 4 ? std::uint8_t{0} : keypad_scans[i]};
  }
  // A modifier pressed alone ends here: it has no character and none of the places above, so the
  // key is empty.
  if (key.character == 0) return {};
  if (key.character < 32 || key.character == 127)  // control codes: Ctrl+letter, Delete
    return {static_cast<std::uint8_t>(key.character), 0};
  const int code = platform::cp437::from_unicode(key.character);
  return code > 0 ? PcKey{static_cast<std::uint8_t>(code), 0} : PcKey{};
}

// The reverse of pc_key_for, with the first matching table entry chosen. Scan code 72 therefore
// comes back as the up arrow and never as the keypad's 8.
HostKey host_key_for(std::string_view pc_key) {
  if (pc_key.size() == 2 && pc_key[0] == '\0') {
    const auto scan = static_cast<std::uint8_t>(pc_key[1]);
    // Entries with a character are passed over, so NUL + 28 is not taken for Enter.
    for (const PlaceKey& f : fixed_keys)
      if (f.key.character == 0 && f.key.scan == scan) return {f.place, 0, false};
    if (scan >= platform::scan::f1 && scan <= platform::scan::f10)
      return {static_cast<Place>(place::f1 + scan - platform::scan::f1), 0, false};
    return {};
  }
  // Code 0 must not get past this line: the search below compares characters, and 0 would match
  // the extended entries.
  if (pc_key.size() != 1 || pc_key[0] == '\0') return {};
  const auto code = static_cast<std::uint8_t>(pc_key[0]);
  // Both Enter keys give 13; leaving out the keypad's makes the byte stand for the main one
  // wherever the two are in the table.
  for (const PlaceKey& f : fixed_keys)
    if (f.key.character == code && f.place != place::numpad_enter) return {f.place, code, false};
  // Control codes keep their own number because pc_key_for passes them through as they are: byte 1
  // becomes character 1 and comes back as 1. Other codes become Unicode, which it turns back into
  // code page 437.
  const bool control = code < 32 || code == 127;
  return {place::none, control ? char32_t{code} : platform::cp437::to_unicode(code), false};
}

}  // namespace host::keyboard
