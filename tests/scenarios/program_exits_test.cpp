// The headless program's ends: its exit codes, and where its standard descriptors are
// odd (a reader that went away, or a descriptor closed at start) nothing promised may be
// lost.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_runner.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::read_text_file;
using testing_support::run_program;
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

// A UDP port (or a listening TCP one) on the loopback held open for the test, or 0.
struct HeldPort {
  int fd;
  int port = 0;
  explicit HeldPort(int type = SOCK_DGRAM) : fd(::socket(AF_INET, type, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0 &&
        (type != SOCK_STREAM || ::listen(fd, 1) == 0))
      port = ntohs(a.sin_port);
  }
  ~HeldPort() {
    if (fd >= 0) ::close(fd);
  }
};

// 2 for whatever the command line gets wrong, files named that are not there among
// them, before anything opens; 1 for what fails when the program starts.
TEST_F(ProgramExits, CommandLineMistakesExitWithTwoAndFailuresToStartWithOne) {
  const std::string help = run_program({"--help"}).out;
  const bool network = help.find("--host") != std::string::npos;
  const bool rooms = help.find("--serve") != std::string::npos;
  const bool terminal = help.find("--terminal") != std::string::npos;
  const HeldPort held, held_tcp(SOCK_STREAM);
  ASSERT_NE(held.port, 0);
  ASSERT_NE(held_tcp.port, 0);
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string message;  // part of the one line on standard error
    bool needs_network = false;
    bool needs_rooms = false;
  };
  const Case cases[] = {
      {{"--seed=1", "--seed=2"}, 2, "--seed is given twice"},
      {{"--save", "--no-save"}, 2, "--save and --no-save"},
      {{"--continue", "--seed=1"}, 2, "--continue takes the seed"},
      {{"--replay=" + path("none.rec")}, 2, "cannot read the recording " + path("none.rec")},
      {{"--continue=" + path("none.rec")},
       2,
       "cannot continue " + path("none.rec") + ": cannot read the recording"},
      {{"--keys-file=" + path("none.keys")}, 2, path("none.keys")},
      {{"--keymap=" + path("none.keymap")}, 2, path("none.keymap")},
      {{"--data-dir=" + path("none")}, 2, "--data-dir=" + path("none") + ": there is no such"},
      {{"--join=127.0.0.1"}, 2, "--join and --watch need the host's --code=CODE", true},
      {{"--code=ABCD2345"}, 2, "--code", true},
      {{"--net-stats"}, 2, "--net-stats go with --host, --join or --watch", true},
      {{"--host", "--join=127.0.0.1", "--code=ABCD2345"}, 2, "exclude each other", true},
      {{"--join=127.0.0.1", "--code=" + std::string(40, 'A')}, 2, "--code", true},
      {{"--join=127.0.0.1:99999", "--code=ABCD2345"}, 2, "the port in", true},
      {{"--watch=:24737", "--code=ABCD2345"}, 2, "names no host", true},
      // Nothing saved, a port taken, no terminal: the command line was right.
      {{"--continue"}, 1, "there is no saved session to continue"},
      {{"--host=127.0.0.1:" + std::to_string(held.port)}, 1, "cannot listen on UDP", true},
      {{"--serve=127.0.0.1:" + std::to_string(held_tcp.port)},
       1,
       "cannot listen on TCP",
       true,
       true},
  };
  fs::create_directories(path("data"));
  const std::string setup = "export XDG_DATA_HOME=" + shell_quote(path("data"));
  for (const Case& c : cases) {
    if ((c.needs_network && !network) || (c.needs_rooms && !rooms)) continue;
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = run_program(args, {}, setup);
    std::string line;
    for (const std::string& a : args) line += " " + a;
    EXPECT_EQ(run.exit_code, c.exit_code) << line << "\n" << run.err;
    EXPECT_EQ(run.err.rfind("ironpitbrawler: ", 0), 0u) << line << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << line << "\n" << run.err;
    EXPECT_EQ(run.out, "") << line << ": the game started";
  }
  if (terminal) {
    const auto run = run_program({"--terminal"}, {}, setup);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find("needs a terminal"), std::string::npos) << run.err;
  }
}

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
