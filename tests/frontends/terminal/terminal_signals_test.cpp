// The real program in tmux meeting signals: every one that ends a process gives the
// terminal back, the write signals are ignored, an outside stop keeps the dump and the
// recording, and Ctrl+Z suspends the job until `fg`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "tmux_session.hpp"

namespace {

using e2e::TmuxSession;

constexpr const char* env = "LANG=C.UTF-8 LC_ALL=C.UTF-8 COLORTERM= TERM=tmux-256color";
constexpr const char* menu = "--terminal --seed=1 zoom";
constexpr const char* last_entry = "KP2 KP2 KP2 KP2 KPEnter";  // Exit to DOS

#define REQUIRE_TMUX() \
  if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed"

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The full-screen mode left: main screen, cursor shown, modes as before.
void expect_terminal_given_back(const TmuxSession& t, const std::string& what) {
  EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "0 1") << what;
  EXPECT_TRUE(t.stty_restored()) << what;
}

struct Temporary {
  Temporary() {
    char pattern[] = "/tmp/ironpit-signals-XXXXXX";
    dir = mkdtemp(pattern);
  }
  ~Temporary() { e2e::run("rm -rf '" + dir + "'"); }
  std::string dir;
};

TEST(TerminalSignals, EveryOtherSignalThatEndsTheProgramGivesTheTerminalBack) {
  REQUIRE_TMUX();
  for (const int sig :
       {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGTRAP, SIGRTMIN + 2}) {
    TmuxSession t(env, menu);
    ASSERT_TRUE(t.wait_for("Main Menu"));
    ASSERT_EQ(kill(t.program_pid(), sig), 0);
    ASSERT_TRUE(t.wait_for("EXIT=")) << "signal " << sig;
    EXPECT_NE(t.capture_text().find("EXIT=" + std::to_string(128 + sig)), std::string::npos)
        << "signal " << sig << "\n"
        << t.capture_text();
    expect_terminal_given_back(t, "signal " + std::to_string(sig));
  }
}

TEST(TerminalSignals, ACrashGivesTheTerminalBackWithStandardInputReadOnly) {
  REQUIRE_TMUX();
  TmuxSession t(env, std::string(menu) + " 0</dev/tty");
  ASSERT_TRUE(t.wait_for("Main Menu"));
  ASSERT_EQ(kill(t.program_pid(), SIGSEGV), 0);
  ASSERT_TRUE(t.wait_for("EXIT="));
  expect_terminal_given_back(t, "a crash");
}

TEST(TerminalSignals, WriteSignalsAreIgnored) {
  REQUIRE_TMUX();
  for (const int sig : {SIGPIPE, SIGXFSZ}) {
    TmuxSession t(env, menu);
    ASSERT_TRUE(t.wait_for("Main Menu"));
    ASSERT_EQ(kill(t.program_pid(), sig), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.type(last_entry);
    ASSERT_TRUE(t.wait_for("EXIT=")) << "signal " << sig;
    EXPECT_NE(t.capture_text().find("come back soon!!!\nEXIT=0"), std::string::npos)
        << "signal " << sig << "\n"
        << t.capture_text();
  }
}

TEST(TerminalSignals, AnOutsideStopKeepsTheDumpAndTheRecordingAndEndsByItsSignal) {
  REQUIRE_TMUX();
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    const Temporary tmp;
    TmuxSession t(env, "--terminal --seed=1 --dump-screen=" + tmp.dir +
                           "/dump --record=" + tmp.dir + "/rec zoom");
    ASSERT_TRUE(t.wait_for("Main Menu"));
    t.send("KP2");  // something to record
    ASSERT_EQ(kill(t.program_pid(), sig), 0);
    ASSERT_TRUE(t.wait_for("EXIT=")) << "signal " << sig;
    EXPECT_NE(t.capture_text().find("EXIT=" + std::to_string(128 + sig)), std::string::npos)
        << "signal " << sig << "\n"
        << t.capture_text();
    const std::string dump = slurp(tmp.dir + "/dump");
    EXPECT_NE(dump.find("Ironpitbrawler v1.0\u00DF Main Menu"), std::string::npos)
        << "signal " << sig;
    // The recording is whole: played back, it ends on the same screen.
    int status = -1;
    e2e::run(std::string(IRONPIT_PROGRAM) + " --headless --replay=" + tmp.dir +
                 "/rec --dump-screen=" + tmp.dir + "/replayed >/dev/null 2>&1",
             &status);
    EXPECT_EQ(status, 0) << "signal " << sig;
    EXPECT_EQ(slurp(tmp.dir + "/replayed"), dump) << "signal " << sig;
  }
}

TEST(TerminalSignals, CtrlZSuspendsTheJobAndFgDrawsTheScreenAgain) {
  REQUIRE_TMUX();
  if (e2e::run("command -v bash").empty()) GTEST_SKIP() << "bash is not installed";
  const Temporary tmp;
  // A shell with job control, as the user's is: the program is a job of its own.
  std::ofstream(tmp.dir + "/job.sh") << "set -m\n"
                                     << "stty -a >" << tmp.dir << "/before\n"
                                     << "\"$@\"\n"
                                     << "echo STOPPED=$?\n"
                                     << "stty -a >" << tmp.dir << "/stopped\n"
                                     << "read line\n"
                                     << "fg\n";
  TmuxSession t(env, "bash " + tmp.dir + "/job.sh " IRONPIT_PROGRAM " " + menu, 80, 25, "");
  ASSERT_TRUE(t.wait_for("Main Menu"));
  t.send("C-z");
  ASSERT_TRUE(t.wait_for("STOPPED=148")) << t.capture_text();
  EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "0 1");
  for (int waited = 0; slurp(tmp.dir + "/stopped").empty() && waited < 5000; waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(slurp(tmp.dir + "/stopped"), slurp(tmp.dir + "/before"));
  t.send("Enter");  // fg
  ASSERT_TRUE(t.wait_for("Main Menu"));
  EXPECT_EQ(t.format("#{alternate_on}"), "1");
  t.type(last_entry);  // the keypad works again
  ASSERT_TRUE(t.wait_for("EXIT=0"));
  expect_terminal_given_back(t, "after fg");
}

}  // namespace

namespace {

// A few hundred bytes that ask for a billion idle polls: a replay of many minutes.
std::string endless_session(const std::string& dir) {
  std::string text = "ironpitbrawler recording 1\nseed 1\ncommand-line \"zoom\"\n";
  for (int i = 0; i < 9; ++i) text += "{idle:100000000}\n";
  text += "2\n";
  const std::string path = dir + "/2020-01-01_00-00-00.rec";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace

// A continue whose unseen replay would take minutes shows how far it has come and stops
// at once when asked, the terminal given back and the file left as it was.
TEST(TerminalSignals, ALongContinueShowsItsProgressAndStopsWhenAsked) {
  REQUIRE_TMUX();
  const struct {
    const char* how;
    int sig;  // 0: Ctrl+C typed
    int exit_code;
  } cases[] = {
      {"Ctrl+C", 0, 0}, {"SIGTERM", SIGTERM, 128 + SIGTERM}, {"SIGINT", SIGINT, 128 + SIGINT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const Temporary tmp;
    const std::string path = endless_session(tmp.dir);
    const std::string before = slurp(path);
    TmuxSession t(env, "--terminal --continue=" + path, 80, 27);
    ASSERT_TRUE(t.wait_for("Bringing the session back: ")) << t.capture_text();
    if (c.sig == 0)
      t.send("C-c");
    else
      ASSERT_EQ(kill(t.program_pid(), c.sig), 0);
    // Not the minutes the replay would take.
    ASSERT_TRUE(t.wait_for("EXIT=")) << t.capture_text();
    EXPECT_NE(t.capture_text().find("EXIT=" + std::to_string(c.exit_code)), std::string::npos)
        << t.capture_text();
    expect_terminal_given_back(t, c.how);
    EXPECT_EQ(slurp(path), before);
  }
}
