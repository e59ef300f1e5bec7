// The keyboard layer fed with timed host key events while a simulated match takes one
// key per pass: held keys do not flood the buffer, taps get through, both players move.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/keyboard/keyboard_layer.hpp"

namespace {

using namespace host::keyboard;

constexpr std::uint64_t pass_ms = 50;         // the match's 20 passes a second
constexpr std::uint64_t host_delay_ms = 500;  // the host's own repeat: after 500 ms,
constexpr std::uint64_t host_repeat_ms = 33;  // then 30 a second

HostKey letter(char c) {
  return {static_cast<Place>(c >= 'a' && c <= 'z' ? place::key_a + (c - 'a') : 0),
          static_cast<char32_t>(c), false};
}
HostKey numpad(char digit) {  // with Num Lock on
  const Place p =
      digit == '0' ? place::numpad0 : static_cast<Place>(place::numpad1 + (digit - '1'));
  return {p, static_cast<char32_t>(digit), true};
}

struct Popped {
  std::uint64_t ms;
  std::string key;
};

// A host that either reports releases (a window) or only sends characters (a terminal),
// and a match that takes one key per pass.
class Session {
 public:
  Session(RepeatMode mode, bool releases) : layer_(mode, KeyMap{}, releases), releases_(releases) {}

  // Held from `from` to `to`, with the host's repeats in between.
  void hold(const HostKey& key, std::uint64_t from, std::uint64_t to) {
    add(Action::down, key, from);
    for (std::uint64_t t = from + host_delay_ms; t < to; t += host_repeat_ms)
      add(releases_ ? Action::repeat : Action::down, key, t);
    add(Action::up, key, to);
  }
  void tap(const HostKey& key, std::uint64_t at) { hold(key, at, at + 80); }

  // Passes every 50 ms from 0 to `until`: each hands the keys typed so far over, then
  // takes one.
  std::vector<Popped> run(std::uint64_t until) {
    std::stable_sort(events_.begin(), events_.end(),
                     [](const HostEvent& a, const HostEvent& b) { return a.time_ms < b.time_ms; });
    std::vector<Popped> popped;
    std::size_t next = 0;
    for (std::uint64_t t = 0; t <= until; t += pass_ms) {
      for (; next < events_.size() && events_[next].time_ms <= t; ++next)
        layer_.feed(events_[next]);
      layer_.deliver(t, buffer_);
      platform::Key k;
      if (buffer_.pop(k)) popped.push_back({t, std::string(k.view())});
    }
    return popped;
  }

  platform::Keyboard& buffer() { return buffer_; }
  KeyboardLayer& layer() { return layer_; }

 private:
  void add(Action a, const HostKey& key, std::uint64_t t) { events_.push_back({a, key, t}); }

  KeyboardLayer layer_;
  bool releases_;
  platform::Keyboard buffer_;
  std::vector<HostEvent> events_;
};

int count(const std::vector<Popped>& popped, const std::string& key, std::uint64_t from,
          std::uint64_t to) {
  return static_cast<int>(std::count_if(popped.begin(), popped.end(), [&](const Popped& p) {
    return p.key == key && p.ms >= from && p.ms < to;
  }));
}

struct Style {
  const char* name;
  RepeatMode mode;
  bool releases;
};
const Style styles[] = {
    {"window pc", RepeatMode::pc, true},        {"window each", RepeatMode::each, true},
    {"window host", RepeatMode::host, true},    {"terminal pc", RepeatMode::pc, false},
    {"terminal each", RepeatMode::each, false}, {"terminal host", RepeatMode::host, false},
};

TEST(KeyboardLayer, AKeyHeldTwoSecondsLeavesAtMostOneKeyWaiting) {
  for (const Style& s : styles) {
    Session session(s.mode, s.releases);
    session.hold(letter('d'), 0, 2000);
    const auto popped = session.run(4000);
    EXPECT_LE(count(popped, "d", 2001, 4001), 1) << s.name;
    EXPECT_GE(count(popped, "d", 0, 2001), 15) << s.name << ": the held key repeats";
  }
}

TEST(KeyboardLayer, TapsOfOnePlayerGetThroughWhileTheOtherHoldsAKey) {
  const std::uint64_t taps[] = {713, 1121, 1537, 1949, 2364};
  for (const Style& s : styles) {
    Session session(s.mode, s.releases);
    session.hold(numpad('6'), 0, 3000);
    for (std::uint64_t t : taps) session.tap(letter('w'), t);
    const auto popped = session.run(3500);
    for (std::uint64_t t : taps) {
      // Handled by the first or second pass after the tap.
      const std::uint64_t second_pass = (t / pass_ms + 2) * pass_ms;
      EXPECT_EQ(count(popped, "w", t, second_pass + 1), 1) << s.name << ", tap at " << t << " ms";
    }
  }
}

TEST(KeyboardLayer, WithEachKeyRepeatingTwoHeldKeysMoveBothPlayers) {
  for (const bool releases : {true, false}) {
    Session session(RepeatMode::each, releases);
    session.hold(letter('d'), 0, 4000);
    session.hold(numpad('4'), 20, 4000);
    const auto popped = session.run(4000);
    // Two seconds once both repeat: at least 9 squares a second each.
    EXPECT_GE(count(popped, "d", 1000, 3000), 18) << (releases ? "window" : "terminal");
    EXPECT_GE(count(popped, "4", 1000, 3000), 18) << (releases ? "window" : "terminal");
  }
}

TEST(KeyboardLayer, OnTheWindowOnlyTheKeyPressedLastRepeatsAndNoEarlierOneResumes) {
  Session session(RepeatMode::pc, true);
  session.hold(letter('d'), 0, 3000);
  session.hold(numpad('6'), 1000, 2000);
  const auto popped = session.run(3500);
  EXPECT_EQ(count(popped, "d", 1001, 3500), 0);
  EXPECT_GE(count(popped, "6", 1500, 2001), 5);
  EXPECT_EQ(count(popped, "6", 2051, 3500), 0);
}

TEST(KeyboardLayer, RepeatsStartAfterHalfASecondAndKeepThePcRateOverALongHold) {
  KeyboardLayer layer(RepeatMode::pc, KeyMap{}, true);
  platform::Keyboard buffer;
  layer.feed({Action::down, letter('d'), 0});
  EXPECT_EQ(layer.next_repeat_ms(), 500u);
  int keys = 0;
  for (std::uint64_t t = 0; t <= 10'500; t += 5) {
    layer.deliver(t, buffer);
    for (platform::Key k; buffer.pop(k);) ++keys;
    if (t == 500) {
      EXPECT_EQ(layer.next_repeat_ms(), 592u) << "1000 / 10.9 ms apart";
    }
  }
  EXPECT_EQ(keys, 1 + 110) << "the press and 10.9 repeats a second for 10 s";
  layer.feed({Action::up, letter('d'), 10'500});
  EXPECT_EQ(layer.next_repeat_ms(), std::nullopt);
}

TEST(KeyboardLayer, PressesAlwaysQueueRepeatsNeverBehindTheSameKey) {
  for (const Style& s : styles) {
    KeyboardLayer layer(s.mode, KeyMap{}, s.releases);
    platform::Keyboard buffer;
    // Two quick taps with nothing taken: both wait.
    layer.feed({Action::down, letter('z'), 0});
    layer.feed({Action::up, letter('z'), 60});
    layer.feed({Action::down, letter('z'), 140});
    layer.deliver(150, buffer);
    EXPECT_EQ(buffer.count, 2) << s.name;
    // Held on with nothing taken: no repeat joins them, whoever makes the repeats. (A
    // terminal's first repeat, after the host's delay, cannot be told from a press.)
    for (std::uint64_t t = 140 + host_delay_ms; t < 2000; t += host_repeat_ms) {
      layer.feed({s.releases ? Action::repeat : Action::down, letter('z'), t});
      layer.deliver(t, buffer);
    }
    EXPECT_EQ(buffer.count, s.releases ? 2 : 3) << s.name;
  }
}

TEST(KeyboardLayer, TheHostsRepeatsCountOnlyWhenAsked) {
  for (const RepeatMode mode : {RepeatMode::pc, RepeatMode::host}) {
    KeyboardLayer layer(mode, KeyMap{}, true);
    platform::Keyboard buffer;
    layer.feed({Action::down, letter('s'), 0});
    layer.deliver(0, buffer);
    buffer = {};
    layer.feed({Action::repeat, letter('s'), 250});  // before the PC would repeat
    layer.deliver(260, buffer);
    EXPECT_EQ(buffer.count, mode == RepeatMode::host ? 1 : 0);
    EXPECT_EQ(layer.next_repeat_ms().has_value(), mode == RepeatMode::pc);
  }
}

// Without releases, keys of one run that come faster than anyone types are still typed
// keys unless the host's delay came first: pastes and scripts arrive whole.
TEST(KeyboardLayer, TheTerminalTakesRunsOfTypedKeysWhole) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint64_t, char>> keys;
    bool pasted;
    std::string want;
  };
  auto at_once = [](std::string_view text, std::uint64_t from) {
    std::vector<std::pair<std::uint64_t, char>> keys;
    for (char c : text) keys.push_back({from, c});
    return keys;
  };
  auto with = [](std::vector<std::pair<std::uint64_t, char>> a,
                 const std::vector<std::pair<std::uint64_t, char>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"a name at once", at_once("Bill Hanna", 0), false, "Bill Hanna"},
      {"four 2s at once", at_once("2222", 0), false, "2222"},
      {"a double tap, then a key faster than anyone types",
       {{0, 'a'}, {120, 'a'}, {150, 'a'}},
       false,
       "aaa"},
      {"a script's keys a few ms apart", {{0, 'd'}, {5, 'd'}, {10, 'd'}, {15, 'x'}}, false, "dddx"},
      // A paste of the key typed half a second before looks like a held key's first
      // repeats; bracketed, it is known as typed.
      {"a bracketed paste after the same key", with({{0, '2'}}, at_once("2222", 500)), true,
       "22222"},
      // Past the buffer's 15 keys the rest is dropped, as the PC drops keys.
      {"a paste longer than the buffer", at_once("abcdefghijklmnopqrstuvwxyz", 0), true,
       "abcdefghijklmno"},
  };
  for (const Case& c : cases) {
    KeyboardLayer layer(RepeatMode::pc, KeyMap{}, false);
    platform::Keyboard buffer;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      const auto& [t, ch] = c.keys[i];
      layer.feed({Action::down, host_key_for(std::string(1, ch)), t, c.pasted && i > 0});
    }
    layer.deliver(c.keys.back().first + 1, buffer);
    std::string got;
    for (platform::Key k; buffer.pop(k);) got += k.view();
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// The host's delay before a held key's fast run may be short (a quarter of a second) or
// long, and a slow link may hold a repeat back; the run is thinned to the PC's rate.
TEST(KeyboardLayer, TheTerminalThinsARunAfterTheHostsDelay) {
  for (const std::uint64_t delay : {250u, 500u, 1000u}) {
    for (const bool late_repeat : {false, true}) {
      KeyboardLayer layer(RepeatMode::pc, KeyMap{}, false);
      platform::Keyboard buffer;
      int keys = 0;
      layer.feed({Action::down, letter('d'), 0});
      for (std::uint64_t t = delay; t < delay + 1000; t += host_repeat_ms) {
        if (late_repeat && t > delay + 400 && t < delay + 550) continue;
        layer.feed({Action::down, letter('d'), t});
        layer.deliver(t, buffer);
        for (platform::Key k; buffer.pop(k);) ++keys;
      }
      // The press, the first repeat, then 10.9 a second for the second after it.
      EXPECT_GE(keys, late_repeat ? 10 : 11) << delay << " ms";
      EXPECT_LE(keys, 13) << delay << " ms";
    }
  }
}

TEST(KeyboardLayer, AFullBufferDropsWhatIsTyped) {
  KeyboardLayer layer(RepeatMode::pc, KeyMap{}, true);
  platform::Keyboard buffer;
  for (int i = 0; i < 20; ++i) {
    layer.feed({Action::down, letter(static_cast<char>('a' + i)), static_cast<std::uint64_t>(i)});
    layer.feed({Action::up, letter(static_cast<char>('a' + i)), static_cast<std::uint64_t>(i) + 1});
  }
  layer.deliver(30, buffer);
  EXPECT_EQ(buffer.count, platform::Keyboard::capacity);
  platform::Key k;
  buffer.pop(k);
  EXPECT_EQ(k.view(), "a");
}

TEST(KeyboardLayer, NoticesTheKeypadWithoutNumLock) {
  KeyboardLayer layer(RepeatMode::pc, KeyMap{}, true);
  HostKey eight = numpad('8');
  layer.feed({Action::down, eight, 0});
  layer.feed({Action::up, eight, 50});
  EXPECT_FALSE(layer.keypad_without_num_lock());
  eight.num_lock = false;
  eight.character = 0;
  layer.feed({Action::down, eight, 100});
  EXPECT_TRUE(layer.keypad_without_num_lock());
}

}  // namespace
