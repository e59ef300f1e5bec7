// The PC keyboard between the host's key events and the PC's 15-key buffer: the key map,
// and the keyboard's own repeat of held keys (typematic), so holding a key never floods
// the buffer. Driven by timed events only; it reads no clock.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/keyboard/host_keys.hpp"
#include "host/keyboard/key_map.hpp"
#include "host/keyboard/repeat_mode.hpp"
#include "platform/machine.hpp"

namespace host::keyboard {

// The PC's typematic: the first repeat 500 ms after the press, then 10.9 a second.
constexpr std::uint64_t repeat_delay_ms = 500;
// Without releases: a host's repeat of a held key starts with its delay (from about a
// quarter of a second to two seconds), then comes faster than anyone types. A run of
// one key without that first gap is typing (a paste, a script) and is taken whole.
constexpr std::uint64_t typing_gap_ms = 75;
constexpr std::uint64_t host_delay_min_ms = 200;
constexpr std::uint64_t host_delay_max_ms = 2000;

enum class Action { down, up, repeat };  // repeat: the host's own repeat of a held key

struct HostEvent {
  Action action = Action::down;
  HostKey key;                // an up event needs only the place (or, without one, the character)
  std::uint64_t time_ms = 0;  // the host's time stamp; events come in time order
  bool pasted = false;        // part of a paste: typed, never a host's repeat
};

class KeyboardLayer {
 public:
  // `releases`: the host reports key releases (windows; terminals with the kitty
  // keyboard protocol). Without them every event is a press, and a run of the same
  // key that begins as the host's repeat begins (the delay, then faster than anyone
  // types) is a held key, thinned to the PC's rate.
  KeyboardLayer(RepeatMode mode, KeyMap map, bool releases);

  void feed(const HostEvent& e);
  // Moves the keys typed by now_ms into the buffer, which drops keys typed while it is
  // full; a repeat is dropped while the same key still waits there.
  void deliver(std::uint64_t now_ms, platform::Keyboard& buffer);
  // When the next repeat of a held key is due, for a front end that sleeps meanwhile.
  std::optional<std::uint64_t> next_repeat_ms() const;
  // Forget the held keys (the window lost the focus, so their releases will not come).
  void release_all() { held_.clear(); }
  // True once a keypad key came with Num Lock off and gave a cursor key.
  bool keypad_without_num_lock() const { return keypad_without_num_lock_; }

 private:
  struct Held {
    HostKey key;                  // what was pressed (its place or character names it)
    PcKey pc;                     // what it gives
    std::uint64_t anchor_ms = 0;  // the press, or for a terminal the start of a run
    std::uint64_t last_ms = 0;    // the last time the host sent it (terminals)
    std::uint64_t next = 1;       // the number of its next repeat; 0: it repeats no more
    bool lone = true;             // terminals: it came alone, not in a fast run
  };
  struct Out {
    platform::Key key;
    bool repeat = false;
  };

  std::uint64_t due_ms(const Held& h, std::uint64_t n) const;
  std::uint64_t repeats_due(const Held& h, std::uint64_t now_ms) const;
  void advance(std::uint64_t now_ms);
  void queue(const PcKey& key, bool repeat);
  void press(const HostEvent& e);
  void host_sent(const HostEvent& e);  // a terminal's press or repeat
  std::vector<Held>::iterator find(const HostKey& key);

  RepeatMode mode_;
  KeyMap map_;
  bool releases_;
  std::vector<Held> held_;  // in the order pressed: the last is the one the PC repeats
  std::vector<Out> out_;    // typed, not yet handed to the buffer
  bool keypad_without_num_lock_ = false;
};

}  // namespace host::keyboard
