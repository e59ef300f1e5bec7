// The computer player: it sees nothing but the screen, types only its own player's keys
// in a match and no faster than its level allows, leaves menus alone, and a seeded run
// with it repeats and replays without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "computer/computer_keys.hpp"
#include "host/command_line/command_line.hpp"
#include "platform/frontend.hpp"
#include "platform/key_script.hpp"
#include "shell/game_flow.hpp"
#include "support/program_runner.hpp"
#include "support/quiet_frontend.hpp"

using testing_support::read_text_file;
using testing_support::run_program;

namespace {

namespace fs = std::filesystem;

// Checks the computer player at three depths: asked directly through think, seated in a running
// game, and switched on from the command line. In the seated runs Seats is both frontend and key
// source: its poll drives the clock, asks the players for keys and logs what they type, and the
// test reads the log once the game has ended. The whole-program runs compare screen dumps instead,
// in files that temp_file names with the process id so that concurrent runs stay apart.
fs::path temp_file(const std::string& name) {
  return fs::temp_directory_path() /
         ("ironpit-computer-" + std::to_string(::getpid()) + "-" + name);
}

// Seats the computers itself, so that every key is known with its player, its time and
// the screen it was typed at. A script presses Enter for the main menu; after `polls`
// polls the user "goes" and the program ends.
class Seats : public platform::KeySource, public testing_support::QuietUntil {
 public:
  struct Typed {
    int player;
    char key;
    long ms;
    computer::Screen screen;
  };

  Seats(computer::Level level, long polls) : QuietUntil(polls) {
    for (int p = 1; p <= 2; ++p) players_.emplace_back(p, level, 77);
  }
  // Time is simulated: a poll counts as 50 ms however long it really took, so the first is at 50
  // ms and 40,000 polls make 2,000,000 ms.
  void poll(const platform::Screen& m, platform::Keyboard& keyboard) override {
    count_poll();
    const long ms = 50 * ++polls_;
    for (computer::Player& p : players_) {
      // At most one key waits at a time. When player one has just typed, player two is not asked
      // until a later poll finds the keyboard empty, so neither picks a key for a screen that a
      // pending key may be about to change.
      if (!keyboard.empty()) break;
      const char key = p.think(m.text, {ms, polls_});
      if (key == 0) continue;
      keyboard.push(std::string_view(&key, 1));
      // Classified from the same text that think saw, before the game can act on the key; doing it
      // later could file the key under the next screen.
      typed.push_back({p.number(), key, ms, computer::classify(m.text)});
    }
  }
  std::vector<Typed> typed;
  const std::vector<computer::Player>& players() const { return players_; }

 private:
  std::vector<computer::Player> players_;
  long polls_ = 0;
};

std::set<char> own_match_keys(int player) {
  const computer::MatchKeys k = computer::match_keys(player);
  return {k.north, k.south, k.east, k.west, k.attack, k.potion, k.wand};
}

}  // namespace

class ComputerSession : public testing::TestWithParam<computer::Level> {};

TEST_P(ComputerSession, TypesOnlyItsOwnKeysInAMatchAndNoFasterThanItsPace) {
  Seats seats(GetParam(), 40'000);
  auto m = std::make_unique<platform::Machine>();
  m->frontend = &seats;
  m->key_source = &seats;
  m->script = platform::ScriptPlayer(platform::parse_key_script("{enter}"));
  m->command_line = "zoom";
  shell::run_program(*m, 5);

  int match_keys = 0;
  bool shopped = false;
  // Far enough back that a player's first key passes the gap check: typed at 50 ms it has a gap of
  // 1,000,050 ms.
  long last_ms[2] = {-1'000'000, -1'000'000};
  for (const Seats::Typed& t : seats.typed) {
    if (t.screen == computer::Screen::match) {
      ++match_keys;
      EXPECT_EQ(own_match_keys(t.player).count(t.key), 1u)
          << "player " << t.player << " typed '" << t.key << "' in a match at " << t.ms << " ms";
    }
    shopped = shopped || t.screen == computer::Screen::shop;
    // Measured per player and across all screens, so a change of screen gives no allowance for a
    // faster key; a gap equal to the minimum passes.
    const long gap = t.ms - last_ms[t.player - 1];
    EXPECT_GE(gap, seats.players()[static_cast<std::size_t>(t.player - 1)].min_key_gap_ms())
        << "player " << t.player << " at " << t.ms << " ms";
    last_ms[t.player - 1] = t.ms;
  }
  // Matches were fought and finished: each computer went shopping after them.
  EXPECT_GT(match_keys, 200);
  EXPECT_TRUE(shopped);
  EXPECT_GE(seats.players()[0].min_key_gap_ms(), 125);  // at most 8 keys a second
}

INSTANTIATE_TEST_SUITE_P(Levels, ComputerSession,
                         testing::Values(computer::Level::easy, computer::Level::normal,
                                         computer::Level::hard));

TEST(ComputerPlayer, AnswersTheRestartQuestionWithNoOnceWhoeverAskedHadTime) {
  platform::TextScreen s;
  const std::string question = "RESTART? Y/N? ";
  // The 14 characters fill columns 30 to 43 of row 14, which puts the cursor at column 44, just
  // after the question's last blank.
  for (std::size_t i = 0; i < question.size(); ++i)
    s.at(14, 30 + static_cast<int>(i)).glyph = static_cast<std::uint8_t>(question[i]);
  s.cursor_shown = true;
  s.cursor_row = 14;
  for (int p = 1; p <= 2; ++p) {
    s.cursor_col = 44;
    computer::Player player(p, computer::Level::normal, 1);
    std::string typed;
    long first_key_ms = -1;
    for (long ms = 0; ms <= 6000; ms += 50) {
      const char key = player.think(s, {ms, 0});
      if (key == 0) continue;
      if (first_key_ms < 0) first_key_ms = ms;
      typed += key;
      if (key != '\r') ++s.cursor_col;  // the answer shows as it is typed
    }
    // The loop runs on to 6000 ms after the answer, so equality also shows that nothing more is
    // typed in that time.
    EXPECT_EQ(typed, "n\r") << "player " << p;
    // Player one may answer from 2500 ms and player two from 3500 ms; if no key came, the -1 fails
    // here too.
    EXPECT_GE(first_key_ms, 1500 + 1000 * p) << "player " << p;
  }
}

TEST(ComputerProgram, ASeededRunRepeatsAndItsRecordingReplaysWithoutTheComputer) {
  const auto first = temp_file("first.dump"), second = temp_file("second.dump");
  const auto replayed = temp_file("replayed.dump"), recording = temp_file("run.rec");
  const std::vector<std::string> args = {
      "--headless", "--computer=both", "--level=3", "--seed=4242", "--keys={enter}{idle:12000}",
      "zoom"};
  auto with = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> a = args;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  ASSERT_EQ(run_program(with({"--dump-screen=" + first.string(), "--record=" + recording.string()}))
                .exit_code,
            0);
  ASSERT_EQ(run_program(with({"--dump-screen=" + second.string()})).exit_code, 0);
  // The replay is given none of args, neither seats nor level, seed or keys, so an equal dump has
  // to come from the recording.
  ASSERT_EQ(run_program({"--headless", "--replay=" + recording.string(),
                         "--dump-screen=" + replayed.string()})
                .exit_code,
            0);
  const std::string dump = read_text_file(first);
  EXPECT_EQ(dump, read_text_file(second));
  EXPECT_EQ(dump, read_text_file(replayed));
  // Several matches were played on the way.
  std::smatch games;
  // The match result keeps iterators into dump, so dump has to be a named string that outlives it.
  // ASSERT stops the test before stoi would read an empty group.
  ASSERT_TRUE(std::regex_search(dump, games, std::regex("GAMES COMPLETED: (\\d+)")));
  EXPECT_GE(std::stoi(games[1]), 3);
  for (const auto& f : {first, second, replayed, recording}) fs::remove(f);
}

TEST(ComputerProgram, LeavesTheMainMenuAlone) {
  const auto dump = temp_file("menu.dump");
  ASSERT_EQ(run_program({"--headless", "--computer=both", "--seed=1", "--keys={idle:400}",
                         "--dump-screen=" + dump.string(), "zoom"})
                .exit_code,
            0);
  EXPECT_NE(read_text_file(dump).find("Main Menu"), std::string::npos);
  fs::remove(dump);
}

TEST(ComputerOptions, SeatsAndLevels) {
  struct Case {
    std::vector<std::string> args;
    int computer, level;  // bit 1 player one, bit 2 player two; -1: refused
  };
  // The first row gives the defaults, no seats and level 2. A second --computer is refused even
  // when it names the other seat.
  const Case cases[] = {
      {{}, 0, 2},
      {{"--computer=1"}, 1, 2},
      {{"--computer=2", "--level=1"}, 2, 1},
      {{"--computer=both", "--level=3"}, 3, 3},
      {{"--computer=1", "--computer=2"}, -1, 0},
      {{"--computer=3"}, -1, 0},
      {{"--computer"}, -1, 0},
      {{"--level=0"}, -1, 0},
      {{"--level=4"}, -1, 0},
  };
  for (const Case& c : cases) {
    if (c.computer < 0) {
      EXPECT_THROW(host::parse_options(c.args), host::OptionsError) << c.args[0];
      continue;
    }
    const host::Options o = host::parse_options(c.args);
    EXPECT_EQ(o.computer, (host::ComputerSeats{.player_one = (c.computer & 1) != 0,
                                               .player_two = (c.computer & 2) != 0}));
    EXPECT_EQ(o.level, c.level);
  }
}
