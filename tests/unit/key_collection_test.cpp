// The machine's key polls and pace: the script before the user's keys, when a poll
// sleeps, when the program ends, and the match pace; and a resumed session's unseen
// replay in front of them.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/sessions/session_frontend.hpp"
#include "platform/errors.hpp"
#include "platform/frontend.hpp"
#include "platform/key_script.hpp"
#include "platform/machine.hpp"
#include "platform/pacer.hpp"

using namespace platform;
using Clock = Frontend::Clock;

namespace {

// A user who has typed some keys; notes every wait the machine asks for.
class User : public Frontend {
 public:
  void present(const Screen&) override { ++presents; }
  void wait_for_input(Clock::time_point deadline) override {
    if (deadline > Clock::now() && (sleeps.empty() || sleeps.back() != deadline))
      sleeps.push_back(deadline);
  }
  void take_keys(Keyboard& keyboard) override {
    for (; !typed.empty(); typed.pop_front()) keyboard.push(typed.front());
  }
  bool closed() const override { return gone; }
  bool takes_user_keys() const override { return !headless; }
  void beep() override { ++beeps; }
  void finish(const Screen&, int) override {}

  std::deque<std::string> typed;
  int presents = 0;
  int beeps = 0;
  std::vector<Clock::time_point> sleeps;  // the deadlines of the waits that were to sleep
  bool gone = false;
  bool headless = false;
};

struct KeyCollection : ::testing::Test {
  std::unique_ptr<Machine> m = std::make_unique<Machine>();
  User user;
  void SetUp() override { m->frontend = &user; }
  void script(std::string_view keys) { m->script = ScriptPlayer(parse_key_script(keys)); }
  // The keys of a number of polls, in the script notation, "." for an empty poll.
  std::string polls(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      const std::string k = inkey(*m);
      out += k.empty() ? "." : key_script_token(k);
    }
    return out;
  }
  bool ends(int n) {
    try {
      polls(n);
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 0);
      return true;
    }
    return false;
  }
};

TEST_F(KeyCollection, TheScriptComesFirstItsKeysNeverWaitItsIdlePollsDo) {
  script("ab{idle:3}c");
  user.typed = {"x", "y"};
  EXPECT_EQ(polls(6), "ab...c");
  // The first idle poll follows a key; the two after it sleep as the user's would.
  ASSERT_EQ(user.sleeps.size(), 2u);
  EXPECT_EQ(user.typed.size(), 2u) << "the user's keys wait behind the script";
  EXPECT_EQ(polls(3), "xy.");
  ASSERT_EQ(user.sleeps.size(), 2u) << "the poll after a key never sleeps";
  EXPECT_EQ(polls(1), ".");
  ASSERT_EQ(user.sleeps.size(), 3u);
  EXPECT_LE(user.sleeps[1] - Clock::now(), std::chrono::milliseconds(100))
      << "the script's idle polls keep a watched replay's pace";
  EXPECT_EQ(user.sleeps[2], Clock::time_point::max()) << "the user's own sleeps until input comes";
  user.typed = {"z"};
  EXPECT_EQ(polls(1), "z") << "a key waiting is taken without a sleep";
  EXPECT_EQ(user.sleeps.size(), 3u);
}

TEST_F(KeyCollection, AUserWhoLeavesEndsTheProgramAtOnce) {
  script("abc");
  m->keyboard.push("q");
  user.gone = true;
  EXPECT_TRUE(ends(1)) << "keys in the buffer and the script left unread";
  EXPECT_FALSE(m->script.done());
}

TEST_F(KeyCollection, WithoutAUserTheProgramEndsWhenTheScriptIsUsedUp) {
  user.headless = true;
  user.typed = {"x"};
  script("a{idle:3}b");
  EXPECT_EQ(polls(5), "a...b");
  EXPECT_TRUE(ends(1));
  EXPECT_EQ(user.typed.size(), 1u) << "a front end without a user is never asked for keys";
  EXPECT_TRUE(user.sleeps.empty());
}

TEST_F(KeyCollection, MatchPassesHoldTheirPaceOnlyWhereAUserWatches) {
  m->pacer = Pacer(20);
  user.headless = true;
  for (int i = 0; i < 3; ++i) pace(*m);
  EXPECT_TRUE(user.sleeps.empty());
  user.headless = false;
  for (int i = 0; i < 4; ++i) pace(*m);
  // The first pass at once, then one every 50 ms, waited for through the front end.
  ASSERT_EQ(user.sleeps.size(), 3u);
  EXPECT_EQ(user.sleeps[1] - user.sleeps[0], std::chrono::milliseconds(50));
  EXPECT_EQ(user.sleeps[2] - user.sleeps[1], std::chrono::milliseconds(50));
  m->pacer = Pacer(0);
  user.sleeps.clear();
  pace(*m);
  EXPECT_TRUE(user.sleeps.empty());
}

TEST_F(KeyCollection, AResumedSessionIsReplayedUnseenThenTheUserTakesOver) {
  // A computer at the keyboard, and a watcher that notes the polls it hears and what
  // had been shown when the replay's end came.
  struct Computer : KeySource {
    int polls = 0;
    void poll(const Screen&, Keyboard&) override { ++polls; }
  } computer;
  struct Watcher : host::PollWatcher {
    const User* user = nullptr;
    std::string heard;
    int presents_at_end = -1;
    void poll(const Machine&, std::string_view key) override {
      heard += key.empty() ? "." : key_script_token(key);
    }
    void replayed(const Machine&) override { presents_at_end = user->presents; }
  } watcher;
  watcher.user = &user;
  m->pacer = Pacer(20);
  m->key_source = &computer;
  script(
      "a{idle:2}b"
      "cd");  // the session's four polls, then keys of --keys
  host::SessionFrontend seen(*m);
  seen.watch({&watcher, nullptr});
  seen.replay_unseen(4);
  user.typed = {"x"};
  std::string replayed;
  for (int i = 0; i < 4; ++i) {
    replayed += polls(1);
    beep(*m);
    pace(*m);
  }
  EXPECT_EQ(replayed, "a..b");
  EXPECT_EQ(user.presents, 0);
  EXPECT_EQ(user.beeps, 0) << "a beep after the last replayed poll is the replay's too";
  EXPECT_TRUE(user.sleeps.empty()) << "unpaced";
  EXPECT_EQ(user.typed.size(), 1u) << "the user's keys wait for the replay's end";
  EXPECT_EQ(computer.polls, 0) << "and so does the computer";
  EXPECT_TRUE(seen.unseen());
  EXPECT_EQ(polls(3), "cdx");
  EXPECT_FALSE(seen.unseen());
  EXPECT_EQ(watcher.presents_at_end, 0) << "the replay's end is heard before anything is shown";
  EXPECT_EQ(watcher.heard, "a..bcdx");
  EXPECT_EQ(user.presents, 3);
  EXPECT_EQ(computer.polls, 3);
  beep(*m);
  EXPECT_EQ(user.beeps, 1);
}

TEST_F(KeyCollection, AReplayThatEndsTheProgramAtItsEndShowsNothing) {
  struct Differs : host::PollWatcher {
    void poll(const Machine&, std::string_view) override {}
    void replayed(const Machine&) override { throw ProgramEnd{1}; }
  } differs;
  script("ab");
  host::SessionFrontend seen(*m);
  seen.watch({&differs});
  seen.replay_unseen(1);
  EXPECT_EQ(polls(1), "a");
  EXPECT_THROW(polls(1), ProgramEnd);
  EXPECT_EQ(user.presents, 0);
  EXPECT_TRUE(seen.unseen()) << "the run ended in its replay";
}

TEST(Pacer, OnePeriodApartWithoutRushingToCatchUp) {
  using std::chrono::milliseconds;
  const Clock::time_point t0{std::chrono::hours(1)};
  Pacer pacer(20);  // 50 ms
  EXPECT_EQ(pacer.next_pass(t0), t0) << "the first pass starts at once";
  EXPECT_EQ(pacer.next_pass(t0 + milliseconds(10)), t0 + milliseconds(50));
  // Late by less than a period: the pass after starts on time again.
  EXPECT_EQ(pacer.next_pass(t0 + milliseconds(140)), t0 + milliseconds(100));
  EXPECT_EQ(pacer.next_pass(t0 + milliseconds(141)), t0 + milliseconds(150));
  // Late by more than a period: at once, and counted anew from there.
  EXPECT_EQ(pacer.next_pass(t0 + milliseconds(300)), t0 + milliseconds(300));
  EXPECT_EQ(pacer.next_pass(t0 + milliseconds(301)), t0 + milliseconds(350));
  Pacer unpaced(0);
  EXPECT_FALSE(unpaced.paced());
  EXPECT_EQ(unpaced.next_pass(t0), t0);
}

}  // namespace
