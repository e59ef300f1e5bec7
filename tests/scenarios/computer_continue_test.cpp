// A game against the computer, saved and continued through the real program, headless:
// the session's recording names the computer, and a continue brings it back at the end
// of the recorded keys, whatever screen that was (its own answers half typed included),
// the same way each time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/sessions/recording.hpp"
#include "support/program_runner.hpp"
#include "support/sessions_folder.hpp"

namespace fs = std::filesystem;
using testing_support::ProgramRun;
using testing_support::read_text_file;

namespace {

class ComputerContinued : public testing_support::SessionsFolder {
 protected:
  ComputerContinued() : SessionsFolder("ironpit-computer-continued-") {}
};

// Player one's set-up by hand, then a match against the computer at player two's seat.
const std::string ann_in_a_match =
    "{idle:3}{enter}Ann{enter}{idle:200}{enter}{idle:200}1{enter}1{enter}{idle:200}";

TEST_F(ComputerContinued, TheComputerTakesOverOnTheScreenTheSessionStoppedAt) {
  const struct {
    const char* screen;
    std::vector<std::string> args;  // of the first run, which stops where its keys end
    std::string keys;
    std::string stop;   // what that screen shows
    std::string after;  // what shows once the continue has played on
  } cases[] = {
      {"player one's name, half typed",
       {"--computer=both", "--seed=7"},
       "{enter}{idle:12}",
       "PLAYER ONE'S NAME: Bra ",
       "\nBrawler may buy items now."},
      {"player two's name, half typed",
       {"--computer=both", "--seed=7"},
       "{enter}{idle:40}",
       "PLAYER TWO'S NAME: Bru ",
       "\nBruiser may buy items now."},
      // One step down the colours taken: its colour read back from the preview, or its
      // stat questions, which it knows by its colour, would never be answered.
      {"the colour chooser, part-way",
       {"--computer=both", "--seed=1"},
       "{enter}{idle:62}",
       "PLEASE CHOOSE COLOR",
       "GAMES COMPLETED: 2 "},
      {"a stat question, half answered",
       {"--computer=both", "--seed=7"},
       "{enter}{idle:76}",
       "How many to add to dexterity:? 0 ",
       "GAMES COMPLETED: 2 "},
      {"the shop",
       {"--computer=both", "--seed=7"},
       "{enter}{idle:4200}",
       "\nBrawler may buy items now.",
       "GAMES COMPLETED: 17 "},
      {"its own shop after a match against a person",
       {"--computer=2", "--seed=7"},
       ann_in_a_match + "{idle:2800}22222{enter}",
       "\nBruiser may buy items now.",
       "\nAnn may buy items now."},  // after the next match
      {"the match",
       {"--computer=both", "--seed=7"},
       "{enter}{idle:3400}",
       "GAMES COMPLETED: 12 ",
       "GAMES COMPLETED: 14 "},
      {"the restart question a person asked",
       {"--computer=2", "--seed=7"},
       ann_in_a_match + "O{idle:2}",
       "RESTART? Y/N?  ",
       "\nAnn may buy items now."},
      {"the restart question, its no half typed",
       {"--computer=2", "--seed=7"},
       ann_in_a_match + "O{idle:74}",
       "RESTART? Y/N? n",
       "\nAnn may buy items now."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    fs::remove_all(home_);
    use_data_home("one");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--save", "zoom"});
    ASSERT_EQ(play(args, c.keys, "stopped.txt").exit_code, 0);
    ASSERT_NE(dump("stopped.txt").find(c.stop), std::string::npos) << dump("stopped.txt");
    const fs::path session = only_file();
    EXPECT_EQ(host::read_recording(session.string()).computer.any(), true);
    // The same file, continued twice: once here, once as a copy in a folder of its own.
    fs::create_directories(folder("two"));
    fs::copy_file(session, folder("two") / session.filename());
    const std::string more = "{idle:600}";
    const ProgramRun continued = play({"--continue"}, more, "continued.txt");
    ASSERT_EQ(continued.exit_code, 0) << continued.err;
    EXPECT_EQ(continued.err, "");
    use_data_home("two");
    ASSERT_EQ(play({"--continue"}, more, "again.txt").exit_code, 0);
    const std::string screen = dump("continued.txt");
    EXPECT_EQ(screen.find(c.stop), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.after), std::string::npos) << screen;
    EXPECT_EQ(screen, dump("again.txt"));
    EXPECT_EQ(read_text_file(session), read_text_file(only_file("two")));
  }
}

TEST_F(ComputerContinued, APersonsHalfTypedAnswerStaysTheirs) {
  const struct {
    const char* screen;
    std::string keys;
    std::string stop;
  } cases[] = {
      {"player one's name", "{idle:3}{enter}An", "PLAYER ONE'S NAME: An "},
      {"player one's stat question", "{idle:3}{enter}Ann{enter}{idle:200}{enter}{idle:200}1",
       "How many to add to strength:? 1 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    fs::remove_all(home_);
    ASSERT_EQ(play({"--computer=2", "--seed=7", "--save", "zoom"}, c.keys, "stopped.txt").exit_code,
              0);
    ASSERT_NE(dump("stopped.txt").find(c.stop), std::string::npos) << dump("stopped.txt");
    ASSERT_EQ(play({"--continue"}, "{idle:600}", "continued.txt").exit_code, 0);
    EXPECT_EQ(dump("continued.txt"), dump("stopped.txt"));
  }
}

TEST_F(ComputerContinued, ItsRecordingNamesItAndAReplayPlaysItsKeysWithoutIt) {
  ASSERT_EQ(play({"--computer=2", "--level=3", "--seed=7", "--save", "zoom"}, ann_in_a_match,
                 "stopped.txt")
                .exit_code,
            0);
  const fs::path session = only_file();
  const std::string text = read_text_file(session);
  EXPECT_NE(text.find("\ncommand-line \"zoom\"\ncomputer 2 level 3\n"), std::string::npos) << text;
  // Its keys are the file's: a computer typing more of its own would leave the checks.
  const fs::path copy = home_ / "recorded.rec";
  const ProgramRun replay =
      play({"--replay=" + session.string(), "--record=" + copy.string()}, "", "replayed.txt");
  ASSERT_EQ(replay.exit_code, 0) << replay.err;
  EXPECT_EQ(dump("replayed.txt"), dump("stopped.txt"));
  EXPECT_EQ(read_text_file(copy), text);  // a replay recorded is the same file
  EXPECT_NE(testing_support::run_program({"--sessions"}).out.find("  (computer 2 level 3)\n"),
            std::string::npos);
  // The session's computer goes on with it: another one is refused, the same one taken.
  const ProgramRun other = play({"--continue", "--level=2"}, "");
  EXPECT_EQ(other.exit_code, 2);
  EXPECT_NE(other.err.find("the session brings its own computer (2 level 3)"), std::string::npos)
      << other.err;
  EXPECT_EQ(read_text_file(session), text);
  EXPECT_EQ(play({"--continue", "--computer=2", "--level=3"}, "{idle:20}").exit_code, 0);
}

}  // namespace
