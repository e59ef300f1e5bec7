// The sessions folder from the environment, new session files that never overwrite one
// another, the list's order, and the recorder over a full disk or at its size limit.
#include "host/sessions/session_files.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/sessions/recording.hpp"
#include "host/sessions/session_frontend.hpp"
#include "support/harness.hpp"
#include "support/program_runner.hpp"

namespace fs = std::filesystem;

namespace {

// Clears what an earlier run with the same process id may have left but does not create the
// folder: one test makes it itself, the other expects the code under test to do so.
fs::path temp_folder(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("ironpit-files-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(dir);
  return dir;
}

// XDG_DATA_HOME counts when it is an absolute path. Unset, empty or relative, it gives way to
// .local/share in the home folder, which must be absolute too; with neither usable the call
// throws. A slash at the end is not doubled.
TEST(SessionFolder, FromXdgDataHomeOrElseTheHomeFolder) {
  const struct {
    const char* xdg;
    const char* home;
    std::string folder;  // "" when refused
  } cases[] = {
      {"/data", "/home/ann", "/data/ironpitbrawler/sessions"},
      {"/data/", "/home/ann", "/data/ironpitbrawler/sessions"},
      {nullptr, "/home/ann", "/home/ann/.local/share/ironpitbrawler/sessions"},
      {"", "/home/ann", "/home/ann/.local/share/ironpitbrawler/sessions"},
      {"data", "/home/ann", "/home/ann/.local/share/ironpitbrawler/sessions"},  // relative: ignored
      {"data", nullptr, ""},
      {nullptr, "ann", ""},
      {nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    if (c.folder.empty()) {
      EXPECT_THROW(host::sessions_folder(c.xdg, c.home), host::SessionError);
    } else {
      EXPECT_EQ(host::sessions_folder(c.xdg, c.home), c.folder);
    }
  }
}

TEST(SessionFiles, BegunInTheSameSecondEachGetsItsOwnFileNewestFirst) {
  const fs::path dir = temp_folder("same-second");
  // Neither a nor b exists yet, so the first create_session_file has to make both.
  const std::string folder = (dir / "a/b").string();
  const std::time_t start = 1'700'000'000;
  std::vector<std::string> made;
  for (int i = 0; i < 3; ++i) {
    host::NewSessionFile f = host::create_session_file(folder, start);
    // The caller closes the stream it was handed. The x shows later that the next sessions did not
    // truncate this file.
    std::fputs("x", f.file);
    std::fclose(f.file);
    made.push_back(f.path);
  }
  host::NewSessionFile later = host::create_session_file(folder, start + 3600);
  std::fclose(later.file);
  EXPECT_EQ(fs::path(made[1]).filename().string(), fs::path(made[0]).stem().string() + "-2.rec");
  EXPECT_EQ(fs::path(made[2]).filename().string(), fs::path(made[0]).stem().string() + "-3.rec");
  EXPECT_EQ(testing_support::read_text_file(made[0]), "x") << "never overwritten";
  const auto listed = host::list_sessions(folder);
  ASSERT_EQ(listed.size(), 4u);
  // Among files begun in the same second the one with the higher number is the newer, so it comes
  // first.
  const std::vector<std::string> order = {later.path, made[2], made[1], made[0]};
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(listed[i].path, order[i]) << i;
  // Ten characters of date, a blank and eight of time make 19.
  EXPECT_EQ(listed[1].started.size(), 19u);
  EXPECT_EQ(listed[1].started[10], ' ');
  EXPECT_EQ(listed[1].started[13], ':');
  // A folder made on the way is open to its owner alone. The mask leaves out bits such as
  // set-group-ID, which a parent folder can pass on.
  EXPECT_EQ(fs::status(dir / "a").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(host::list_sessions((dir / "missing").string()).empty());
  fs::remove_all(dir);
}

// Polls a machine through a key script with the recorder watching.
void play(host::Recorder& recorder, std::string_view keys) {
  testing_support::ScriptedMachine sm(keys);
  host::SessionFrontend watched(sm.m());
  watched.watch({&recorder});
  recorder.start(1, "zoom");
  EXPECT_TRUE(testing_support::runs_until_script_ends([&] {
    for (;;) platform::inkey(sm.m());
  }));
  // Both tests that call this end with a recorder that has stopped writing, so finish has to
  // return false.
  EXPECT_FALSE(recorder.finish(sm.m()));
}

TEST(SessionRecorder, AFullDiskStopsTheWritingButNotTheGame) {
  // On Linux, writes to this device fail with ENOSPC, which stands in for a full disk.
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  host::Recorder recorder("/dev/full", full);
  play(recorder, "ab{idle}cd{idle:3}e");
  EXPECT_EQ(recorder.failure(), std::strerror(ENOSPC));
  // All five keys, a to e, are counted although the writing failed: the recorder goes on taking
  // polls.
  EXPECT_EQ(recorder.keys(), 5u);
}

TEST(SessionRecorder, AtItsLimitTheFileKeepsWholeLinesAndTokens) {
  const fs::path dir = temp_folder("limit");
  fs::create_directories(dir);
  const fs::path path = dir / "limited.rec";
  // The limit is 120 bytes. The header takes 54, and {idle:2}ab with its check 43 more, 97 in all;
  // the next key line and its check would need another 45, so only one check fits.
  host::Recorder recorder(path.string(), std::fopen(path.c_str(), "wb"), 0, 120);
  play(recorder, "{idle:2}ab{idle}{up}{idle}xyz{idle}{f1}{f2}{idle}more keys than fit");
  EXPECT_EQ(recorder.failure(), "it has reached its limit of 0 MiB");
  const std::string text = testing_support::read_text_file(path);
  EXPECT_LE(text.size(), 120u);
  const host::RecordingPrefix prefix = host::parse_recording_prefix(text);
  EXPECT_EQ(prefix.damage, "") << text;
  EXPECT_GE(prefix.recording.checks.size(), 1u) << text;
  fs::remove_all(dir);
}

}  // namespace
