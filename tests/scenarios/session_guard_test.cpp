// Saved sessions kept safe: a file one copy of the game plays is locked against a second
// one; the latest is the one written last; a damaged file is kept whole before it is cut;
// summary lines list a session without replaying it, and never change its replay; an
// older file goes on as format 4; the list is bounded for a file of any size.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/sessions/recording.hpp"
#include "host/sessions/session_frontend.hpp"
#include "shell/game_flow.hpp"
#include "support/harness.hpp"
#include "support/program_runner.hpp"
#include "support/sessions_folder.hpp"

namespace fs = std::filesystem;
using testing_support::ProgramRun;
using testing_support::read_text_file;
using testing_support::run_program;

namespace {

class SessionGuard : public testing_support::SessionsFolder {
 protected:
  SessionGuard() : SessionsFolder("ironpit-guard-") {}

  // A session file of its own name in the folder, played with these keys.
  fs::path session(const std::string& name, const std::string& keys) {
    use_data_home("made");
    EXPECT_EQ(play({"--save", "--seed=5", "zoom"}, keys).exit_code, 0);
    const fs::path made = files("made").front();
    fs::create_directories(folder());
    const fs::path path = folder() / name;
    fs::rename(made, path);
    use_data_home("one");
    return path;
  }
  // The same as format 3 wrote it: checks of the whole screen, no summaries.
  fs::path format_3_session(const std::string& name, const std::string& keys) {
    fs::create_directories(folder());
    const fs::path path = folder() / name;
    testing_support::ScriptedMachine s(keys);
    s.m().command_line = "zoom";
    {
      host::Recorder recorder(path.string());
      recorder.check_with(host::CheckHash::screen);
      EXPECT_TRUE(recorder.start(5, "zoom"));
      host::SessionFrontend watched(s.m());
      watched.watch({&recorder});
      match::GameState g;
      shell::run_program(s.m(), 5, g);
      EXPECT_TRUE(recorder.finish(s.m()));
    }
    std::string text = read_text_file(path);
    text.replace(0, host::recording_header.size(), host::recording_header_no_keywords);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
  }
};

// Holds the lock another copy of the game would hold while it plays the file.
struct OtherCopy {
  int fd;
  explicit OtherCopy(const fs::path& path) : fd(::open(path.c_str(), O_RDONLY)) {
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  }
  ~OtherCopy() { ::close(fd); }
};

void set_written(const fs::path& path, int seconds_ago) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
}

TEST_F(SessionGuard, ASessionInUseIsNeverWrittenByASecondCopy) {
  const std::string keys = std::string(set_up) + "{idle}d";
  // Names sort the other way round from the times they were written: the latest is the
  // one written last.
  const fs::path older_name = session("2001-01-01_00-00-00.rec", keys);
  const fs::path newer_name = session("2030-01-01_00-00-00.rec", keys);
  set_written(older_name, 10);
  set_written(newer_name, 100);
  const std::string newer_text = read_text_file(newer_name);
  {
    const ProgramRun latest = play({"--continue"}, "{idle}6");
    EXPECT_EQ(latest.exit_code, 0) << latest.err;
    EXPECT_EQ(latest.err, "");
    EXPECT_EQ(read_text_file(newer_name), newer_text) << "the one written last is continued";
    // The key line after the one the file ended with, behind that one's check.
    const std::string older = read_text_file(older_name);
    const std::string line = "{idle:1}d\ncheck seed 293C1F rows ";
    const std::size_t at = older.find(line);
    ASSERT_NE(at, std::string::npos) << older;
    EXPECT_EQ(older.substr(at + line.size() + 8, 11), "\n{idle:1}6\n") << older;
  }
  set_written(older_name, 50);
  set_written(newer_name, 1);
  const struct {
    const char* what;
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  } cases[] = {
      {"the latest in use: the one before it",
       {"--continue"},
       0,
       "2030-01-01_00-00-00.rec is in use by another copy of the game; going on with "
       "2001-01-01_00-00-00.rec"},
      {"named and in use",
       {"--continue=" + newer_name.string()},
       1,
       "cannot continue " + newer_name.string() + ": another copy of the game is playing it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const OtherCopy other(newer_name);
    const std::string before = read_text_file(newer_name);
    const ProgramRun run = play(c.args, "{idle}s");
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(read_text_file(newer_name), before);
  }
  {
    const OtherCopy one(newer_name), two(older_name);
    const ProgramRun none = play({"--continue"}, "{idle}s");
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_NE(none.err.find("every saved session in"), std::string::npos) << none.err;
    const ProgramRun table = run_program({"--sessions"});
    EXPECT_NE(table.out.find("2030-01-01_00-00-00.rec  (in use)"), std::string::npos) << table.out;
  }
}

TEST_F(SessionGuard, ADamagedFileIsKeptWholeBeforeItsBrokenRestIsCut) {
  const fs::path path =
      session("2020-01-01_00-00-00.rec", std::string(set_up) + "{idle:2}8{idle}4d{idle:7}8{idle}6");
  for (int copy = 1; copy <= 2; ++copy) {
    SCOPED_TRACE(copy);
    std::string text = read_text_file(path);
    const host::Recording whole = host::parse_recording(text);
    text[whole.checks[2].end - 3] = 'x';  // one byte of a check line
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << text; }
    const ProgramRun run = play({"--continue"}, "{idle}6");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const fs::path kept =
        folder() / ("2020-01-01_00-00-00-damaged-" + std::to_string(copy) + ".rec");
    EXPECT_EQ(read_text_file(kept), text) << "the whole file, as it was";
    EXPECT_NE(run.err.find("the whole file as it was is kept as " + kept.string()),
              std::string::npos)
        << run.err;
    EXPECT_NE(read_text_file(path), text) << "the broken rest is dropped";
  }
  EXPECT_TRUE(fs::exists(folder() / "2020-01-01_00-00-00-damaged-1.rec")) << "never written over";
  // The copies are no sessions of their own in the list.
  const ProgramRun table = run_program({"--sessions"});
  EXPECT_EQ(table.out.find("damaged-1"), std::string::npos) << table.out;
}

// What the list shows comes from the last summary line, the same as a replay finds.
TEST_F(SessionGuard, SummaryLinesListASessionAndNeverChangeItsReplay) {
  const std::string match_keys = platform::key_script_of(
      host::read_recording(IRONPIT_TEST_DIR "/replays/full_match.rec").steps);
  const fs::path path = session("2020-01-01_00-00-00.rec", match_keys + "{idle}d");
  const std::string text = read_text_file(path);
  const std::size_t last = text.rfind("summary ");
  ASSERT_NE(last, std::string::npos) << text;
  const std::string summary = text.substr(last);
  EXPECT_EQ(summary.rfind("summary matches 1 keys ", 0), 0u) << summary;
  EXPECT_TRUE(summary.ends_with(" wins 0 1 names \"Ann\" \"Bob\"\n")) << summary;
  const ProgramRun listed = run_program({"--sessions"});
  EXPECT_NE(listed.out.find("  Ann                  0  Bob                  1  2020-01-01"),
            std::string::npos)
      << listed.out;
  // Every summary line changed: the list says so, the replay does not care.
  std::string edited;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    edited += (line.rfind("summary ", 0) == 0 ? "summary of nothing at all" : line) + "\n";
  const fs::path other = folder() / "2019-01-01_00-00-00.rec";
  { std::ofstream(other, std::ios::binary) << edited; }
  EXPECT_EQ(host::parse_recording(edited).steps, host::parse_recording(text).steps);
  const ProgramRun replay = run_program({"--headless", "--replay=" + other.string()});
  EXPECT_EQ(replay.exit_code, 0) << replay.err;
  const ProgramRun listed_again = run_program({"--sessions"});
  EXPECT_NE(listed_again.out.find("  Ann                  0  Bob                  1  2019-01-01"),
            std::string::npos)
      << "replayed for the list instead:\n"
      << listed_again.out;
}

TEST_F(SessionGuard, AnOlderFormatGoesOnAsOneRunOfFormatFourWould) {
  const std::string a = std::string(set_up) + "{idle:2}8{idle}4d";
  const std::string b = "{idle}6{idle:3}s";
  const fs::path path = format_3_session("2020-01-01_00-00-00.rec", a);
  const host::Recording old = host::parse_recording(read_text_file(path));
  ASSERT_EQ(old.format, 3);
  ASSERT_EQ(play({"--continue"}, b, "continued.txt").exit_code, 0);
  use_data_home("two");
  ASSERT_EQ(play({"--save", "--seed=5", "zoom"}, a + b, "once.txt").exit_code, 0);
  EXPECT_EQ(dump("continued.txt"), dump("once.txt"));
  // As one run of format 4 would have written it, but that the lines kept keep their
  // checks of the whole screen: the rest, the summary lines too, is the same.
  const std::string continued = read_text_file(path), once = read_text_file(files("two").front());
  const host::Recording c = host::parse_recording(continued), o = host::parse_recording(once);
  EXPECT_EQ(c.format, 4);
  EXPECT_EQ(c.steps, o.steps);
  ASSERT_EQ(c.checks.size(), o.checks.size());
  for (std::size_t i = 0; i < c.checks.size(); ++i) {
    EXPECT_EQ(c.checks[i].polls, o.checks[i].polls) << i;
    const bool kept = i + 1 < old.checks.size();
    EXPECT_EQ(c.checks[i].hash, kept ? host::CheckHash::screen : host::CheckHash::rows) << i;
    EXPECT_EQ(c.checks[i].state == o.checks[i].state, !kept) << i;
  }
  const std::size_t summaries = continued.find("\nsummary ");
  ASSERT_NE(summaries, std::string::npos);
  EXPECT_EQ(continued.substr(continued.rfind("\ncheck ")), once.substr(once.rfind("\ncheck ")));
  EXPECT_EQ(run_program({"--headless", "--replay=" + path.string()}).exit_code, 0);
}

// A file of a few hundred bytes may ask for a billion idle polls: the list replays an
// older file only within bounds, and shows what it could not find as "?".
TEST_F(SessionGuard, TheListOfAnOlderFileOfAnySizeIsBounded) {
  fs::create_directories(folder());
  std::string text = "ironpitbrawler recording 1\nseed 1\ncommand-line \"zoom\"\n";
  for (int i = 0; i < 9; ++i) text += "{idle:100000000}\n";
  { std::ofstream(folder() / "2020-01-01_00-00-00.rec", std::ios::binary) << text; }
  const ProgramRun run = run_program({"--sessions"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("2020-01-01 00:00:00         ?        ?  ?"), std::string::npos)
      << run.out;
}

TEST_F(SessionGuard, ASessionsFolderThatCannotBeReadIsAnError) {
  fs::create_directories(folder().parent_path());
  { std::ofstream(folder()) << "a file where the folder belongs\n"; }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--sessions"},
        std::vector<std::string>{"--headless", "--continue"}}) {
    const ProgramRun run = run_program(args);
    EXPECT_EQ(run.exit_code, 1) << args[0];
    EXPECT_NE(run.err.find("cannot read the sessions folder " + folder().string()),
              std::string::npos)
        << run.err;
  }
}

}  // namespace
