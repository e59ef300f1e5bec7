// The window's keys: SDL's key and text events through the keyboard layer, with the
// window's clock held still so held keys, repeats and passes can be timed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "window_fixture.hpp"

namespace {

using namespace platform;
using host::keyboard::RepeatMode;
using window_tests::WindowTest;

// Feeds the window key, text and focus events and checks which keys reach the machine's keyboard,
// and when. Plain cases push events with type and collect everything with poll_keys. Timed cases
// first schedule events with at and hold, then call run, which steps the window's clock from 0 and
// takes at most one key each pass. With a pass every 50 ms that is 20 keys a second, so keys
// arriving faster would pile up and show after the release. A case wanting another repeat mode or
// key map reopens the window before it sends events.
constexpr std::uint64_t pass_ms = 50;

struct Press {
  SDL_Scancode sc;
  Uint16 mod = KMOD_NONE;
  const char* typed = nullptr;  // the text SDL sends with it
};

// Keeps SDL's order of a key press, its text, then the release; a press without text stands for a
// key that types nothing.
struct WindowKeysTest : WindowTest {
  // Pressed and let go at once.
  void type(const Press& p) {
    key_down(p.sc, p.mod);
    if (p.typed != nullptr) text(p.typed);
    key_up(p.sc, p.mod);
  }

  // Events at times, then passes every 50 ms from 0 to `until`, each with the window's
  // clock at its time: the events due by then, the keys handed over, one key taken.
  std::multimap<std::uint64_t, std::function<void()>> events;
  // Events with equal times run in the order they were added, as a multimap keeps equal keys in
  // insertion order.
  void at(std::uint64_t ms, std::function<void()> e) { events.emplace(ms, std::move(e)); }
  // A key held from `from` to `to`, with X's own repeats (after 500 ms, 30 a second).
  void hold(const Press& p, std::uint64_t from, std::uint64_t to) {
    // The press is captured by value: the lambda runs later, in run, when the caller's argument
    // may be gone.
    at(from, [=, this] {
      key_down(p.sc, p.mod);
      if (p.typed) text(p.typed);
    });
    // A hold shorter than half a second gets no repeats, which makes it a tap. A hold from 0 to
    // 2000 gets 46, at 500, 533 and so on up to 1985.
    for (std::uint64_t t = from + 500; t < to; t += 33)
      at(t, [=, this] {
        key_down(p.sc, p.mod, true);
        if (p.typed) text(p.typed);
      });
    at(to, [=, this] { key_up(p.sc, p.mod); });
  }
  struct Taken {
    std::uint64_t ms;
    std::string key;
  };
  // Everything must be scheduled before the call, because the walk through the events only goes
  // forward. The events are not cleared, so a second call would play them again.
  std::vector<Taken> run(std::uint64_t until) {
    std::vector<Taken> taken;
    auto next = events.begin();
    for (std::uint64_t t = 0; t <= until; t += pass_ms) {
      // The clock moves first, so the events of this pass are read at the pass's time. An event
      // between passes waits for the next one: a release at 780 is seen at 800.
      window->set_clock(t);
      for (; next != events.end() && next->first <= t; ++next) next->second();
      window->wait_for_input({});
      window->take_keys(m->keyboard);
      // Takes one key at most and leaves the others for later passes, as a game reading one key a
      // turn would.
      if (Key k; m->keyboard.pop(k)) taken.push_back({t, key_script_token(k.view())});
    }
    return taken;
  }
  // Both ends of the time span count.
  static int count(const std::vector<Taken>& taken, const std::string& key, std::uint64_t from,
                   std::uint64_t to) {
    return static_cast<int>(std::count_if(taken.begin(), taken.end(), [&](const Taken& k) {
      return k.key == key && k.ms >= from && k.ms <= to;
    }));
  }
};

TEST_F(WindowKeysTest, BringsKeysAsThePcGivesThem) {
  struct Case {
    const char* name;
    std::vector<Press> presses;
    std::string keys;
  };
  const Case cases[] = {
      {"letters", {{SDL_SCANCODE_A, KMOD_NONE, "a"}, {SDL_SCANCODE_Z, KMOD_LSHIFT, "Z"}}, "aZ"},
      {"enter, escape, backspace, tab",
       {{SDL_SCANCODE_RETURN}, {SDL_SCANCODE_ESCAPE}, {SDL_SCANCODE_BACKSPACE}, {SDL_SCANCODE_TAB}},
       "{enter}{esc}{bs}{tab}"},
      {"cursor keys",
       {{SDL_SCANCODE_UP}, {SDL_SCANCODE_LEFT}, {SDL_SCANCODE_PAGEDOWN}, {SDL_SCANCODE_DELETE}},
       "{up}{left}{pgdn}{del}"},
      {"function keys",
       {{SDL_SCANCODE_F1}, {SDL_SCANCODE_F10}, {SDL_SCANCODE_F11}},
       "{f1}{f10}{f11}"},
      {"keypad with Num Lock: its digits", {{SDL_SCANCODE_KP_8, KMOD_NUM, "8"}}, "8"},
      {"keypad without Num Lock: the cursor block",
       {{SDL_SCANCODE_KP_8}, {SDL_SCANCODE_KP_1}},
       "{up}{end}"},
      {"keypad typing its digit whatever the press says",
       {{SDL_SCANCODE_KP_8, KMOD_NONE, "8"}, {SDL_SCANCODE_KP_2}},
       "8{down}"},
      {"ctrl with a letter", {{SDL_SCANCODE_A, KMOD_LCTRL}}, "{code:1}"},
      {"modifiers alone", {{SDL_SCANCODE_LSHIFT, KMOD_LSHIFT}}, ""},
      {"a press giving two characters", {{SDL_SCANCODE_A, KMOD_NONE, "ae"}}, "ae"},
  };
  // The presses of a case are all queued before the one poll, so the expected string also fixes
  // their order.
  for (const Case& c : cases) {
    for (const Press& p : c.presses) type(p);
    EXPECT_EQ(poll_keys(), c.keys) << c.name;
  }
  // Characters beyond ASCII come out as their code page 437 numbers; one that has none there is
  // dropped without holding back the text after it.
  const std::pair<const char*, std::string> texts[] = {
      {"é£ß", "{code:130}{code:156}{code:225}"},  // code page 437
      {"€x", "x"},                                // no glyph there
  };
  for (const auto& [typed, keys] : texts) {
    text(typed);  // from an input method, without a press
    EXPECT_EQ(poll_keys(), keys) << typed;
  }
}

TEST_F(WindowKeysTest, KeyMapsChooseWhatKeysGive) {
  struct Case {
    const char* map;
    Press press;
    std::string key;
  };
  const Case cases[] = {
      {"pc", {SDL_SCANCODE_W, KMOD_NONE, "z"}, "z"},         // an AZERTY keyboard's W place
      {"positions", {SDL_SCANCODE_W, KMOD_NONE, "z"}, "w"},  // by its place
      {"laptop", {SDL_SCANCODE_UP}, "8"},
      {"laptop", {SDL_SCANCODE_RSHIFT, KMOD_RSHIFT}, "1"},
  };
  for (const Case& c : cases) {
    // The key map is handed over when the window is built, so each case opens a new one.
    ASSERT_TRUE(open({"--scale=1"}, {}, RepeatMode::pc, c.map)) << error;
    type(c.press);
    EXPECT_EQ(poll_keys(), c.key) << c.map;
  }
}

TEST_F(WindowKeysTest, HeldKeysRepeatAsThePcsDidAndStopAtTheirRelease) {
  const Press d{SDL_SCANCODE_D, KMOD_NONE, "d"};
  hold(d, 0, 2000);
  const auto taken = run(3000);
  // The first press, then from 500 ms on 10.9 a second.
  EXPECT_GE(count(taken, "d", 0, 2000), 16);
  EXPECT_LE(count(taken, "d", 0, 2000), 18);
  EXPECT_LE(count(taken, "d", 2001, 3000), 1) << "at most the one key waiting at the release";
  // A key left waiting at the release may still be taken at 2050 or 2100; after that there must be
  // silence.
  EXPECT_EQ(count(taken, "d", 2101, 3000), 0);
}

TEST_F(WindowKeysTest, TheHostsOwnRepeatsComeAsTheyComeWhenAskedFor) {
  ASSERT_TRUE(open({"--scale=1"}, {}, RepeatMode::host)) << error;
  hold({SDL_SCANCODE_D, KMOD_NONE, "d"}, 0, 2000);
  const auto taken = run(3000);
  // The span has 21 passes, from 1000 to 2000 with both ends, so 19 keys allow for two empty ones.
  EXPECT_GE(count(taken, "d", 1000, 2000), 19) << "a key every pass: faster than the PC's own";
  // The 46 repeats outnumber the 31 passes from 500 to 2000, so a plain queue would hold some 15
  // keys at the release.
  EXPECT_LE(count(taken, "d", 2001, 3000), 1) << "never queued while the same key waits";
}

TEST_F(WindowKeysTest, TapsGetThroughWhileTheOtherPlayerHoldsAKey) {
  hold({SDL_SCANCODE_D, KMOD_NONE, "d"}, 0, 3000);
  const std::uint64_t taps[] = {700, 1200, 1700, 2200, 2700};
  // Each tap lasts 80 ms, too short to repeat, so exactly one 8 is due. It may take up to three
  // passes, t, t + 50 and t + 100, since each pass takes one key and a d may be ahead of it.
  for (const std::uint64_t t : taps) hold({SDL_SCANCODE_KP_8, KMOD_NUM, "8"}, t, t + 80);
  const auto taken = run(3000);
  for (const std::uint64_t t : taps) EXPECT_EQ(count(taken, "8", t, t + 2 * pass_ms), 1) << t;
}

TEST_F(WindowKeysTest, WithEachKeyRepeatingBothHeldKeysMoveTheirPlayers) {
  ASSERT_TRUE(open({"--scale=1"}, {}, RepeatMode::each)) << error;
  hold({SDL_SCANCODE_D, KMOD_NONE, "d"}, 0, 3000);
  hold({SDL_SCANCODE_KP_6, KMOD_NUM, "6"}, 100, 3000);
  const auto taken = run(3000);
  // The 21 passes of this second take at most 21 keys for both players, so nine each leaves room
  // for three that go astray.
  EXPECT_GE(count(taken, "d", 1000, 2000), 9);
  EXPECT_GE(count(taken, "6", 1000, 2000), 9);
}

TEST_F(WindowKeysTest, LosingTheFocusLetsHeldKeysGo) {
  // No release is ever sent, so only the lost focus can end the hold. Without it, repeats would
  // follow from 500 ms on and the count would exceed one.
  at(0, [&] {
    key_down(SDL_SCANCODE_D);
    text("d");
  });
  at(100, [&] { window_event(SDL_WINDOWEVENT_FOCUS_LOST); });
  EXPECT_EQ(run(2000).size(), 1u);
}

TEST_F(WindowKeysTest, TheTitleSaysOnceThatTheKeypadNeedsNumLock) {
  type({SDL_SCANCODE_KP_8});
  EXPECT_EQ(poll_keys(), "{up}");
  // The title is read after the poll, since the press has to be handled before the hint can
  // appear.
  const std::string title = SDL_GetWindowTitle(window->window());
  EXPECT_NE(title.find("Num Lock"), std::string::npos) << title;
  EXPECT_NE(title.find("--keymap=laptop"), std::string::npos) << title;
}

TEST_F(WindowKeysTest, CtrlCIsABreak) {
  // Ctrl with A gives the machine a control code, but Ctrl with C ends the program just as closing
  // the window does, with exit code 0.
  key_down(SDL_SCANCODE_C, KMOD_LCTRL);
  EXPECT_EQ(end_at_next_wait(), 0) << "the program went on after Ctrl+C";
  EXPECT_TRUE(window->closed());
}

TEST_F(WindowKeysTest, KeysTypedAsTheWindowClosesAreNotPlayed) {
  // The key is queued ahead of the quit, yet inkey must throw rather than return it, and a later
  // take_keys must not bring it either.
  type({SDL_SCANCODE_A, KMOD_NONE, "a"});
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_THROW(inkey(*m), ProgramEnd);
  window->take_keys(m->keyboard);
  EXPECT_TRUE(m->keyboard.empty());
}

}  // namespace
