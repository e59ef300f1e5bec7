// The real program in a real kitty (on an X server of the test's own): held keys as
// presses and releases through the kitty keyboard protocol, both players holding keys,
// and kitty given back as it was. Skipped where kitty, Xvfb or xdotool is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tmux_session.hpp"
#include "x_server.hpp"

namespace {

namespace fs = std::filesystem;

bool have(const std::string& program) {
  int status = 0;
  e2e::run("command -v " + program + " >/dev/null 2>&1", &status);
  return status == 0;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class KittyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"kitty", "Xvfb", "xdotool", "script"})
      if (!have(p)) GTEST_SKIP() << p << " is not installed (scripts/packages.sh installs it)";
    dir_ = fs::temp_directory_path() / ("ironpit_kitty_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    const window_tests::XServer server = window_tests::start_x_server("1366x768x24", false);
    server_ = server.pid;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    display_ = server.display;
  }
  void TearDown() override {
    for (const pid_t p : {kitty_, server_})
      if (p > 0) {
        kill(p, SIGTERM);
        waitpid(p, nullptr, 0);
      }
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs the program in kitty, its output kept by `script`; after it ends the shell
  // writes "EXIT=<status>" and keeps the line typed next in a file.
  void start(const std::string& args) {
    const std::string d = dir_.string();
    std::ofstream(dir_ / "run.sh") << "script -q -c \"sh -c 'echo \\$\\$ > " << d
                                   << "/pid; exec env LANG=C.UTF-8 XDG_DATA_HOME=" << d << "/data "
                                   << IRONPIT_PROGRAM << " " << args << "'\" " << d << "/out\n"
                                   << "echo EXIT=$?\n"
                                   << "read line; echo \"$line\" > " << d << "/typed\n"
                                   << "sleep 60\n";
    kitty_ = fork();
    if (kitty_ == 0) {
      setenv("DISPLAY", display_.c_str(), 1);
      setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
      const std::string listen = "unix:" + d + "/kitty.socket";
      const std::string run = d + "/run.sh";
      execlp("kitty", "kitty", "--config", "NONE", "-o", "font_size=8", "-o",
             "allow_remote_control=yes", "--listen-on", listen.c_str(), "-e", "sh", run.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  std::string screen() const {
    return e2e::run("kitty @ --to unix:" + dir_.string() + "/kitty.socket get-text 2>/dev/null");
  }
  bool wait_for(const std::string& text, int timeout_ms = 15000) const {
    for (int waited = 0; waited <= timeout_ms; waited += 100) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  void xdotool(const std::string& args) const {
    e2e::run("DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null");
  }
  // The name typed so far at player one's prompt.
  std::string typed_name() const {
    const std::string text = screen();
    const std::size_t at = text.find("PLAYER ONE'S NAME: ");
    if (at == std::string::npos) return {};
    return text.substr(at + 19, text.find('\n', at) - at - 19);
  }
  bool at_name_prompt(const std::string& args) {
    start(args);
    if (!wait_for("Main Menu")) return false;
    xdotool("key Return");
    return wait_for("PLAYER ONE'S NAME:");
  }
  void hold(const std::string& keys, int ms) const {
    std::string down, up;
    std::istringstream words(keys);
    for (std::string k; words >> k;) {
      down += " keydown " + k;
      up += " keyup " + k;
    }
    xdotool(down);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    xdotool(up);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  fs::path dir_;
  std::string display_;
  pid_t server_ = -1;
  pid_t kitty_ = -1;
};

int count(const std::string& s, char c) {
  return static_cast<int>(std::count(s.begin(), s.end(), c));
}

TEST_F(KittyTest, AKeyHeldTwoSecondsRepeatsAtThePcsRate) {
  ASSERT_TRUE(at_name_prompt("--terminal --seed=1 zoom")) << screen();
  hold("d", 2000);
  // The press, then after half a second 10.9 repeats a second: 18 (the host's own
  // repeats would have given about 50).
  const std::string name = typed_name();
  EXPECT_GE(count(name, 'd'), 16) << name;
  EXPECT_LE(count(name, 'd'), 20) << name;
}

TEST_F(KittyTest, BothPlayersHoldingKeysBothRepeat) {
  ASSERT_TRUE(at_name_prompt("--terminal --seed=1 --key-repeat=each zoom")) << screen();
  hold("d KP_4", 2000);  // xdotool turns Num Lock on for the keypad's digit
  const std::string name = typed_name();
  EXPECT_GE(count(name, 'd'), 15) << name;
  EXPECT_GE(count(name, '4'), 15) << name;
}

// However the program ends, kitty gets its flags popped and pastes unbracketed before the
// alternate screen is left, and the shell after it reads plain characters.
TEST_F(KittyTest, TheTerminalIsGivenBackOnEveryWayOut) {
  struct WayOut {
    const char* name;
    int signal;  // 0: the break key
  };
  for (const WayOut& w :
       {WayOut{"break", 0}, WayOut{"termination", SIGTERM}, WayOut{"abort", SIGABRT}}) {
    SCOPED_TRACE(w.name);
    start("--terminal --seed=1 zoom");
    ASSERT_TRUE(wait_for("Main Menu")) << screen();
    if (w.signal == 0) {
      xdotool("key ctrl+c");
    } else {
      const std::string pid = read_file(dir_ / "pid");
      ASSERT_FALSE(pid.empty());
      kill(std::stoi(pid), w.signal);
    }
    ASSERT_TRUE(wait_for("EXIT=")) << screen();
    xdotool("type --delay 50 abc");
    xdotool("key Return");
    for (int waited = 0; waited < 5000 && read_file(dir_ / "typed").empty(); waited += 100)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(read_file(dir_ / "typed"), "abc\n");
    const std::string out = read_file(dir_ / "out");
    const std::size_t pushed = out.find("\033[>31u");
    const std::size_t popped = out.find("\033[<u", pushed);
    const std::size_t unbracketed = out.find("\033[?2004l", pushed);
    const std::size_t left = out.rfind("\033[?1049l");
    EXPECT_NE(pushed, std::string::npos) << "the flags were never pushed";
    EXPECT_NE(popped, std::string::npos);
    EXPECT_NE(unbracketed, std::string::npos);
    EXPECT_LT(popped, left);
    EXPECT_LT(unbracketed, left);
    kill(kitty_, SIGTERM);
    waitpid(kitty_, nullptr, 0);
    kitty_ = -1;
    fs::remove(dir_ / "typed");
    fs::remove(dir_ / "pid");
  }
}

}  // namespace
