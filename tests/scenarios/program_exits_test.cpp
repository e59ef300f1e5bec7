// The headless program's ends where its standard descriptors are odd: a reader that
// went away, or a descriptor closed at start. Nothing promised may be lost.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/program_runner.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::read_text_file;
using testing_support::shell_quote;

// A folder of its own per test, with no data files in it.
class ProgramExits : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ironpit-exits-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs a shell line with $P the program and $D this folder; gives its exit status.
  int sh(const std::string& line) const {
    const std::string cmd =
        "P=" + shell_quote(IRONPIT_PROGRAM) + "; D=" + shell_quote(dir_.string()) + "; " + line;
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
};

// The error handler's run (no data files here): five beeps on standard error, then
// the last screen echoed on standard output.
const std::string beeping_run = "$P --headless --seed=1 --data-dir=\"$D\"";

TEST_F(ProgramExits, AReaderThatWentAwayLosesNeitherTheDumpNorTheExitCode) {
  struct Case {
    const char* name;
    const char* redirections;  // of the program, whose output goes to a reader already gone
  };
  ASSERT_EQ(sh(beeping_run + " --dump-screen=\"$D/plain\" >/dev/null 2>\"$D/plain_err\""), 0);
  const std::string plain = read_text_file(path("plain"));
  const std::string plain_err = read_text_file(path("plain_err"));
  ASSERT_FALSE(plain.empty());
  for (const Case& c : {Case{"standard output", "2>\"$D/err\""}, Case{"both outputs", "2>&1"}}) {
    fs::remove(path("dump"));
    fs::remove(path("err"));
    // The reader ends at once; the program starts when it has.
    const int status = sh("(sleep 0.3; " + beeping_run + " --dump-screen=\"$D/dump\" " +
                          c.redirections + "; echo $? >\"$D/status\") | true");
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(read_text_file(path("status")), "0\n") << c.name << ": a closed pipe is a quiet end";
    EXPECT_EQ(read_text_file(path("dump")), plain) << c.name;
    // Standard error says what it says in a plain run, and nothing about the pipe.
    if (fs::exists(path("err"))) {
      EXPECT_EQ(read_text_file(path("err")), plain_err) << c.name;
    }
  }
}

TEST_F(ProgramExits, ADescriptorClosedAtStartNeverBecomesTheRecording) {
  ASSERT_EQ(sh(beeping_run + " --record=\"$D/plain.rec\" </dev/null >/dev/null 2>&1"), 0);
  const std::string plain = read_text_file(path("plain.rec"));
  ASSERT_FALSE(plain.empty());
  struct Case {
    const char* closed;
    const char* others;  // the other two as in the plain run
  };
  for (const Case& c :
       {Case{"<&-", ">/dev/null 2>/dev/null"}, Case{">&-", "</dev/null 2>/dev/null"},
        Case{"2>&-", "</dev/null >/dev/null"}}) {
    fs::remove(path("closed.rec"));
    EXPECT_EQ(sh(beeping_run + " --record=\"$D/closed.rec\" " + c.closed + " " + c.others), 0)
        << c.closed;
    EXPECT_EQ(read_text_file(path("closed.rec")), plain)
        << c.closed << ": beeps or the echo went into it";
  }
}

}  // namespace
