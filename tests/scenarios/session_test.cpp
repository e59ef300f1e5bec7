// Saved sessions through the real program, headless: a session continued where it was
// left plays on as one run would; damaged, refused and unsaved sessions; the table.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/sessions/recording.hpp"
#include "support/program_runner.hpp"
#include "support/sessions_folder.hpp"

namespace fs = std::filesystem;
using testing_support::ProgramRun;
using testing_support::read_text_file;
using testing_support::run_program;

namespace {

class Sessions : public testing_support::SessionsFolder {
 protected:
  Sessions() : SessionsFolder("ironpit-sessions-") {}
};

TEST_F(Sessions, AContinuedSessionPlaysOnAsOneRunWould) {
  const struct {
    const char* ending;
    std::string a;         // the keys of the first run
    std::string replayed;  // what of them comes back
    std::string b;         // the keys after --continue
  } cases[] = {
      // Left through the menu: the keys that chose the exit are not replayed.
      {"exit to DOS", std::string(set_up) + "{idle:3}{esc}{idle:2}SS{idle}SS{enter}",
       std::string(set_up) + "{idle:3}{esc}{idle:2}", "{idle}S{enter}{idle}{esc}{enter}{idle:3}d"},
      {"at the menu", std::string(set_up) + "{idle:3}{esc}{idle:2}S",
       std::string(set_up) + "{idle:3}{esc}{idle:2}S", "W{enter}{idle:2}6"},
      {"mid-match", std::string(set_up) + "{idle:2}8{idle}4d{idle:7}",
       std::string(set_up) + "{idle:2}8{idle}4d{idle:7}", "{idle}4{idle:3}s"},
      {"mid-dialogue", "{idle:3}{enter}An", "{idle:3}{enter}An", "n{enter}Bo{bs}ob{enter}{idle}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    fs::remove_all(home_);
    use_data_home("one");
    ASSERT_EQ(play({"--save", "--seed=5", "zoom"}, c.a).exit_code, 0);
    const fs::path session = only_file();
    const ProgramRun continued = play({"--continue"}, c.b, "continued.txt");
    ASSERT_EQ(continued.exit_code, 0) << continued.err;
    EXPECT_EQ(continued.err, "");
    use_data_home("two");
    ASSERT_EQ(play({"--save", "--seed=5", "zoom"}, c.replayed + c.b, "once.txt").exit_code, 0);
    EXPECT_EQ(dump("continued.txt"), dump("once.txt"));
    // The continued file is the one session, as one run would have written it.
    EXPECT_EQ(read_text_file(session), read_text_file(only_file("two")));
  }
}

TEST_F(Sessions, ASessionOfFormat3GoesOnWithTheRowsChecksAfterItsOwn) {
  // A session saved before format 4: its checks hash the whole screen. Continued, it
  // becomes format 4, its own checks kept as they are and the new ones the rows'.
  fs::create_directories(folder());
  const fs::path session = folder() / "2020-01-01_00-00-00.rec";
  fs::copy_file(IRONPIT_TEST_DIR "/replays/full_match.rec", session);
  const std::string before = read_text_file(session);
  ASSERT_EQ(play({"--continue"}, "{idle}d{idle:2}8{idle}").exit_code, 0);
  const std::string after = read_text_file(session);
  ASSERT_GT(after.size(), before.size());
  EXPECT_EQ(after.rfind("ironpitbrawler recording 4\n", 0), 0u);
  const host::Recording old = host::parse_recording(before), now = host::parse_recording(after);
  ASSERT_GT(now.checks.size(), old.checks.size());
  for (std::size_t i = 0; i < now.checks.size(); ++i) {
    // The last line of the first run is written again with the keys after it.
    const bool kept = i + 1 < old.checks.size();
    EXPECT_EQ(now.checks[i].hash, kept ? host::CheckHash::screen : host::CheckHash::rows) << i;
    if (kept) {
      EXPECT_EQ(now.checks[i].state, old.checks[i].state) << i;
    }
  }
  EXPECT_EQ(run_program({"--headless", "--replay=" + session.string()}).exit_code, 0);
  // Continued once more, the checks of both kinds hold.
  const ProgramRun again = play({"--continue"}, "{idle}s{idle}");
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(run_program({"--headless", "--replay=" + session.string()}).exit_code, 0);
}

TEST_F(Sessions, ASessionCanBeContinuedAgainAndByName) {
  ASSERT_EQ(play({"--save", "--seed=9", "zoom"}, std::string(set_up) + "{idle}d").exit_code, 0);
  const fs::path session = only_file();
  ASSERT_EQ(play({"--continue"}, "{idle}6{idle:2}").exit_code, 0);
  ASSERT_EQ(play({"--continue=" + session.string()}, "s{idle}", "continued.txt").exit_code, 0);
  EXPECT_EQ(files().size(), 1u) << "continuing makes no new session";
  use_data_home("two");
  ASSERT_EQ(play({"--save", "--seed=9", "zoom"},
                 std::string(set_up) + "{idle}d{idle}6{idle:2}s{idle}", "once.txt")
                .exit_code,
            0);
  EXPECT_EQ(dump("continued.txt"), dump("once.txt"));
  EXPECT_EQ(read_text_file(session), read_text_file(only_file("two")));
}

TEST_F(Sessions, ATruncatedFileGoesOnFromItsLastWholeLine) {
  ASSERT_EQ(play({"--save", "--seed=5", "zoom"}, std::string(set_up) + "{idle:2}8{idle}4d{idle:7}")
                .exit_code,
            0);
  const fs::path session = only_file();
  const std::string text = read_text_file(session);
  // Cut in the middle of a token, as a crash could leave it.
  const host::Recording whole = host::parse_recording(text);
  const std::size_t cut = whole.checks[3].end;
  {
    std::ofstream(session, std::ios::binary | std::ios::trunc)
        << text.substr(0, cut) << "{idle:1}4{id";
  }
  const int damaged_line = whole.checks[3].line + 2;
  const ProgramRun continued = play({"--continue"}, "{idle}6", "continued.txt");
  ASSERT_EQ(continued.exit_code, 0) << continued.err;
  EXPECT_NE(continued.err.find(session.string() + " line " + std::to_string(damaged_line) + ": "),
            std::string::npos)
      << continued.err;
  const std::string kept_keys =
      platform::key_script_of(host::parse_recording(text.substr(0, cut)).steps);
  use_data_home("two");
  ASSERT_EQ(play({"--save", "--seed=5", "zoom"}, kept_keys + "{idle}6", "once.txt").exit_code, 0);
  EXPECT_EQ(dump("continued.txt"), dump("once.txt"));
  EXPECT_EQ(read_text_file(session), read_text_file(only_file("two"))) << "the broken line is gone";
}

TEST_F(Sessions, AFileThatNoLongerReplaysToItsChecksIsRefusedUntouched) {
  const struct {
    const char* where;
    std::string keys;
    bool last;  // the check at the end, else the third
  } cases[] = {
      {"midway", std::string(set_up) + "{idle:2}8{idle}4", false},
      {"as the players take over", std::string(set_up) + "{idle:2}8{idle}4", true},
      {"at an exit to DOS", std::string(set_up) + "{idle:3}{esc}{idle:2}SS{idle}SS{enter}", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    fs::remove_all(home_);
    use_data_home("one");
    ASSERT_EQ(play({"--save", "--seed=5", "zoom"}, c.keys).exit_code, 0);
    const fs::path session = only_file();
    std::string text = read_text_file(session);
    const host::Recording r = host::parse_recording(text);
    const host::LineCheck& check = c.last ? r.checks.back() : r.checks[2];
    text.replace(check.end - 9, 8, "00000000");  // its screen hash
    { std::ofstream(session, std::ios::binary | std::ios::trunc) << text; }
    const ProgramRun refused = play({"--continue"}, "{idle}6");
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("line " + std::to_string(check.line) + ": the replay differs"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "") << "nothing of it is played";
    EXPECT_EQ(read_text_file(session), text);
  }
}

TEST_F(Sessions, WhatIsSavedWhereAndWithWhichPermissions) {
  // Headless, a run is kept only when asked; one in which no key was typed is not kept.
  ASSERT_EQ(play({"--seed=5", "zoom"}, "{idle}d").exit_code, 0);
  EXPECT_FALSE(fs::exists(folder()));
  ASSERT_EQ(play({"--save", "--seed=5", "zoom"}, "{idle:4}").exit_code, 0);
  EXPECT_TRUE(files().empty());
  ASSERT_EQ(play({"--save", "--seed=5", "zoom"}, "{idle}d").exit_code, 0);
  struct stat st {};
  ASSERT_EQ(::stat(only_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A relative XDG_DATA_HOME is ignored for HOME's folder.
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home ? old_home : "";
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  ::setenv("HOME", (home_ / "home").c_str(), 1);
  const ProgramRun relative = play({"--save", "--seed=5", "zoom"}, "{idle}d");
  ::setenv("HOME", saved_home.c_str(), 1);
  EXPECT_EQ(relative.exit_code, 0);
  EXPECT_EQ(fs::exists(home_ / "home/.local/share/ironpitbrawler/sessions"), true);
  EXPECT_FALSE(fs::exists("relative"));
  // --continue with nothing to continue says so.
  use_data_home("empty");
  const ProgramRun none = play({"--continue"}, "");
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_NE(none.err.find("no saved session"), std::string::npos) << none.err;
}

TEST_F(Sessions, AFolderThatCannotBeMadeIsReportedOnceAndTheGameGoesOn) {
  ::setenv("XDG_DATA_HOME", "/dev/null/data", 1);
  const ProgramRun run =
      play({"--save", "--seed=5", "zoom"}, std::string(set_up) + "{idle}d", "dump.txt");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(dump("dump.txt"), "");
  EXPECT_EQ(run.err,
            "ironpitbrawler: the session is not saved: cannot make the folder /dev/null/data: Not "
            "a directory\n");
}

TEST_F(Sessions, TheTableListsEverySessionNewestFirst) {
  const std::string match_keys = platform::key_script_of(
      host::read_recording(IRONPIT_TEST_DIR "/replays/full_match.rec").steps);
  ASSERT_EQ(play({"--save", "--seed=5", "zoom"}, match_keys).exit_code, 0);
  ASSERT_EQ(play({"--save", "--seed=5", "zoom"}, "{idle:3}{enter}Cy{enter}").exit_code, 0);
  ASSERT_EQ(play({"--save", "--seed=5", "zoom"}, "{idle:3}{enter}").exit_code, 0);
  auto sessions = files();
  ASSERT_EQ(sessions.size(), 3u);
  { std::ofstream(folder() / "notes.txt") << "not a session\n"; }
  { std::ofstream(folder() / "2001-01-01_00-00-00.rec") << "ironpitbrawler recording 3\nseed 1\n"; }
  const ProgramRun run = run_program({"--sessions"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_EQ(lines[0], "Saved sessions in " + folder().string() + ", newest first:");
  // Begun within a second or two of each other: the later ones get -2 and -3 or a
  // later time; newest first either way.
  const auto row_of = [&](const std::string& keys_matches_names) {
    for (std::size_t i = 2; i < lines.size(); ++i)
      if (lines[i].find(keys_matches_names) != std::string::npos) return static_cast<int>(i);
    return -1;
  };
  const int last = row_of("       1        0  -                    0  -                    0");
  const int cy = row_of("       4        0  Cy                   0  -                    0");
  const int match = row_of("  Ann                  0  Bob                  1  ");
  EXPECT_EQ(last, 2) << run.out;
  EXPECT_EQ(cy, 3) << run.out;
  EXPECT_EQ(match, 4) << run.out;
  EXPECT_NE(lines[5].find("2001-01-01_00-00-00.rec: not a session"), std::string::npos) << lines[5];
}

}  // namespace
