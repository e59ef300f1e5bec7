// Reading the kitty keyboard protocol's reports.
#define NCURSES_WIDECHAR 1
#include "frontends/terminal/kitty_keys.hpp"

#include <curses.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace host::frontends::terminal {

using keyboard::Action;
using keyboard::HostKey;
using keyboard::Place;
namespace place = keyboard::place;

namespace {

constexpr std::size_t longest_sequence = 64;  // longer ones are nobody's keys: dropped
constexpr std::size_t most_keys_down = 16;

// Modifier bits (the reported value less one).
constexpr unsigned shift_bit = 1, alt_bit = 2, ctrl_bit = 4, num_lock_bit = 128;

// The protocol's codes for keys without a character (from 57344 on), by place.
struct CodePlace {
  std::uint32_t code;
  Place place;
};
constexpr std::array<CodePlace, 27> functional_places = {{
    {57358, 57},   // Caps Lock
    {57359, 71},   // Scroll Lock
    {57360, 83},   // Num Lock
    {57361, 70},   // Print Screen
    {57362, 72},   // Pause
    {57363, 101},  // Menu
    {57409, place::numpad_decimal},
    {57410, 84},  // keypad /
    {57411, 85},  // keypad *
    {57412, 86},  // keypad -
    {57413, 87},  // keypad +
    {57414, place::numpad_enter},
    {57415, 103},                    // keypad =
    {57416, 133},                    // keypad separator
    {57426, place::numpad_decimal},  // keypad Delete: the point without Num Lock
    {57427, 93},                     // keypad Begin: the 5 without Num Lock
    {57441, place::shift_left},
    {57442, place::control_left},
    {57443, place::alt_left},
    {57444, 227},  // left Super
    {57447, place::shift_right},
    {57448, place::control_right},
    {57449, place::alt_right},
    {57450, 231},               // right Super
    {57453, place::alt_right},  // AltGr (ISO level 3 shift)
    {9, place::tab},
    {127, place::backspace},
}};

// The keypad's cursor-block codes (57417 on: Left Right Up Down PgUp PgDn Home End
// Insert), as the keypad's digit places: 4 6 8 2 9 3 7 1 0.
constexpr std::array<char, 9> keypad_cursor_digits = {'4', '6', '8', '2', '9', '3', '7', '1', '0'};

Place numpad_place(char digit) {
  return digit == '0' ? place::numpad0 : static_cast<Place>(place::numpad1 + (digit - '1'));
}

// The places of the US layout's character keys.
Place character_place(std::uint32_t c) {
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  if (c >= 'a' && c <= 'z') return static_cast<Place>(place::key_a + (c - 'a'));
  if (c >= '1' && c <= '9') return static_cast<Place>(place::digit1 + (c - '1'));
  if (c == '0') return place::digit0;
  static constexpr std::string_view punctuation = "-=[]\\#;'`,./";
  if (c < 128)
    if (const std::size_t i = punctuation.find(static_cast<char>(c)); i != std::string_view::npos)
      return static_cast<Place>(45 + i);
  switch (c) {
    case ' ': return place::space;
    case 13: return place::enter;
    case 27: return place::escape;
    case 8:
    case 127: return place::backspace;
    case 9: return place::tab;
    default: return place::none;
  }
}

Place code_place(std::uint32_t code) {
  for (const CodePlace& p : functional_places)
    if (p.code == code) return p.place;
  if (code >= 57399 && code <= 57408) return numpad_place(static_cast<char>('0' + code - 57399));
  if (code >= 57417 && code <= 57425) return numpad_place(keypad_cursor_digits[code - 57417]);
  return character_place(code);
}

// The legacy forms: CSI number ~ and CSI 1 letter.
Place tilde_place(std::uint32_t n) {
  switch (n) {
    case 2: return place::insert;
    case 3: return place::del;
    case 5: return place::page_up;
    case 6: return place::page_down;
    case 7: return place::home;
    case 8: return place::end;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return static_cast<Place>(place::f1 + (n - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<Place>(place::f1 + 5 + (n - 17));
    case 23: return place::f11;
    case 24: return place::f12;
    default: return n >= 57344 ? code_place(n) : place::none;
  }
}

Place letter_place(char final) {
  switch (final) {
    case 'A': return place::arrow_up;
    case 'B': return place::arrow_down;
    case 'C': return place::arrow_right;
    case 'D': return place::arrow_left;
    case 'H': return place::home;
    case 'F': return place::end;
    case 'E': return 93;  // keypad Begin
    case 'P': return place::f1;
    case 'Q': return static_cast<Place>(place::f1 + 1);
    case 'R': return static_cast<Place>(place::f1 + 2);
    case 'S': return static_cast<Place>(place::f1 + 3);
    default: return place::none;
  }
}

// The numbers of one field ("97:65"); missing ones are 0.
std::array<std::uint32_t, 3> numbers(std::string_view field) {
  std::array<std::uint32_t, 3> out{};
  for (std::size_t i = 0; i < out.size() && !field.empty(); ++i) {
    const std::size_t colon = field.find(':');
    const std::string_view part = field.substr(0, colon);
    std::from_chars(part.data(), part.data() + part.size(), out[i]);
    field = colon == std::string_view::npos ? std::string_view{} : field.substr(colon + 1);
  }
  return out;
}

bool printable(std::uint32_t c) { return c >= 32 && c != 127 && c < 57344 && c <= 0x10FFFF; }

}  // namespace

KittyInput KittyKeyReader::feed(int status, unsigned ch) {
  if (status == KEY_CODE_YES) {
    if (ch == KEY_RESIZE) return {InputKind::resize, {}, {}, false};
    return {};
  }
  if (status != OK) return {};
  switch (state_) {
    case State::escape:
      if (ch == '[') {
        state_ = State::csi;
        params_.clear();
        return {};
      }
      state_ = State::text;  // a stray escape: the character alone counts
      break;
    case State::csi:
      if (ch >= 0x40 && ch <= 0x7E) {
        state_ = State::text;
        return params_.size() <= longest_sequence ? sequence(static_cast<char>(ch)) : KittyInput{};
      }
      if (ch < 0x20 || ch > 0x3F) {  // not part of a sequence: start again
        state_ = ch == 27 ? State::escape : State::text;
        return {};
      }
      if (params_.size() <= longest_sequence) params_ += static_cast<char>(ch);
      return {};
    case State::text: break;
  }
  if (ch == 27) {
    state_ = State::escape;
    return {};
  }
  // Plain text: what a paste brings.
  const TerminalInput in = translate_key(OK, ch);
  if (in.kind != InputKind::key) return {in.kind, {}, {}, false};
  return {InputKind::key, Action::down, keyboard::host_key_for(in.key), true};
}

KittyInput KittyKeyReader::sequence(char final) {
  if (!params_.empty() && (params_[0] < '0' || params_[0] > ';'))
    return {};  // a report (CSI ? flags u, device attributes), not a key
  std::array<std::string_view, 3> fields{};
  std::string_view rest = params_;
  for (std::size_t i = 0; i < fields.size() && !rest.empty(); ++i) {
    const std::size_t semi = rest.find(';');
    fields[i] = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
  }
  const auto key = numbers(fields[0]);
  const auto mods = numbers(fields[1]);
  const unsigned modifiers = mods[0] > 0 ? mods[0] - 1 : 0;
  const int event = mods[1] == 0 ? 1 : static_cast<int>(mods[1]);
  const char32_t text = numbers(fields[2])[0];
  if (final == 'u') return key_event(key[0], key[1], key[2], modifiers, event, text);
  if (final == '~') {
    if (key[0] == 200) return {InputKind::paste_start, {}, {}, false};
    if (key[0] == 201) return {InputKind::paste_end, {}, {}, false};
    if (key[0] >= 57344) return key_event(key[0], 0, 0, modifiers, event, text);
    const Place p = tilde_place(key[0]);
    if (p == place::none) return {};
    return key_event(0x110000u + p, 0, 0, modifiers, event, 0);
  }
  if (final == 'O') return {InputKind::focus_lost, {}, {}, false};
  const Place p = letter_place(final);
  if (p == place::none) return {};
  return key_event(0x110000u + p, 0, 0, modifiers, event, 0);
}

// `code` above Unicode's last is 0x110000 + a place: the legacy forms.
KittyInput KittyKeyReader::key_event(std::uint32_t code, std::uint32_t shifted, std::uint32_t base,
                                     unsigned modifiers, int event, char32_t text) {
  const auto known =
      std::find_if(down_.begin(), down_.end(), [&](const Down& d) { return d.code == code; });
  if (event == 3) {  // a release names the key as its press did
    if (known == down_.end()) return {};
    const HostKey key = known->key;
    down_.erase(known);
    return {InputKind::key, Action::up, key, false};
  }
  if (event == 2 && known != down_.end())
    return {InputKind::key, Action::repeat, known->key, false};

  HostKey key;
  key.num_lock = (modifiers & num_lock_bit) != 0;
  if (code >= 0x110000) {
    key.place = static_cast<Place>(code - 0x110000);
  } else {
    key.place = code_place(base != 0 ? base : code);
    if (key.place == place::none) key.place = code_place(code);
    if (code >= 57417 && code <= 57427) key.num_lock = false;  // the keypad's cursor block
    const std::uint32_t letter = base != 0 ? base : code;
    const bool ctrl = (modifiers & ctrl_bit) != 0 && (modifiers & alt_bit) == 0;
    if (ctrl && letter >= 'a' && letter <= 'z') {
      if (event == 1 && letter == 'c') return {InputKind::interrupt, {}, {}, false};
      if (event == 1 && letter == 'z') return {InputKind::suspend, {}, {}, false};
      key.character = letter - 'a' + 1;
    } else if (printable(text)) {
      key.character = text;
    } else if (keyboard::keypad_place(key.place)) {
      // Without text the keypad types nothing: the cursor block, unless Num Lock is on.
      if (key.num_lock) key.character = code >= 57399 && code <= 57408 ? '0' + (code - 57399) : '.';
    } else if (printable(code)) {
      key.character = (modifiers & shift_bit) != 0 && shifted != 0 ? shifted : code;
    }
  }
  if (known != down_.end()) down_.erase(known);
  if (down_.size() >= most_keys_down) down_.erase(down_.begin());
  down_.push_back({code, key});
  return {InputKind::key, event == 2 ? Action::repeat : Action::down, key, false};
}

}  // namespace host::frontends::terminal
