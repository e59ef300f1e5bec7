// The program's window and its display: a display that never answers is given up
// after a while, and a window or display that goes away ends the program in order
// (last screen echoed, dump written, exit code 0) instead of through Xlib's exit.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "x_server.hpp"

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#define IRONPIT_TEST_XLIB 1
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files of one run; a program still running at the end is killed.
struct Folder {
  Folder() : path(fs::temp_directory_path() / ("ironpit_display_" + std::to_string(getpid()))) {
    fs::create_directories(path);
  }
  ~Folder() {
    const std::string pid = slurp(path / "pid");
    if (!pid.empty() && slurp(path / "status").empty()) kill(std::stoi(pid), SIGKILL);
    fs::remove_all(path);
  }
  fs::path path;
};

// Runs the program in the background; its process id lands in the folder's "pid"
// file, its exit status in "status".
void start(const Folder& f, const std::string& env, const std::string& args) {
  const std::string dir = f.path.string();
  const std::string cmd = "(env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy " + env +
                          " '" IRONPIT_PROGRAM "' " + args + " >'" + dir + "/out' 2>'" + dir +
                          "/err' </dev/null & echo $! >'" + dir + "/pid'; wait $!; echo $? >'" +
                          dir + "/status') >/dev/null 2>&1 &";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

// The status once the program has ended, or "" after `limit_ms`.
std::string wait_status(const Folder& f, int limit_ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(limit_ms);
  while (Clock::now() < until) {
    const std::string s = slurp(f.path / "status");
    if (!s.empty()) return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

// A TCP X display (127.0.0.1:N) that takes connections and never answers them.
struct SilentDisplay {
  SilentDisplay() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    for (int n = 40 + getpid() % 50; n < 200 && number < 0; ++n) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
      if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 8) == 0)
        number = n;
    }
  }
  ~SilentDisplay() { close(fd); }
  std::string name() const { return "127.0.0.1:" + std::to_string(number); }
  int fd = -1;
  int number = -1;
};

TEST(WindowDisplay, ADisplayThatNeverAnswersIsGivenUp) {
  const SilentDisplay silent;
  ASSERT_GE(silent.number, 0) << "no free port for the display";
  struct Case {
    const char* frontend;
    const char* err;  // what standard error says
  };
  const std::string probe =
      "ironpitbrawler: the display does not answer (DISPLAY=" + silent.name() + ")\n";
  // Automatically, the terminal comes next, which standard input here is not.
  const std::string terminal = "ironpitbrawler: the terminal front end needs a terminal";
  for (const Case& c : {Case{"--window", probe.c_str()}, Case{"", terminal.c_str()}}) {
    const Folder f;
    const auto started = Clock::now();
    start(f, "DISPLAY=" + silent.name(), std::string(c.frontend) + " zoom");
    const std::string status = wait_status(f, 10000);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5)) << c.frontend;
    EXPECT_EQ(status, "1\n") << c.frontend;
    EXPECT_EQ(slurp(f.path / "err").rfind(c.err, 0), 0u)
        << c.frontend << ": " << slurp(f.path / "err");
  }
}

TEST(WindowDisplay, BreakHangUpAndTerminationEndInOrderAndBySignal) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const Folder f;
    const std::string dump = (f.path / "dump").string();
    start(f, "SDL_VIDEODRIVER=dummy", "--window --seed=1 --dump-screen='" + dump + "' zoom");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    if (slurp(f.path / "err").find("cannot open a window") != std::string::npos)
      GTEST_SKIP() << slurp(f.path / "err");
    const std::string pid = slurp(f.path / "pid");
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(kill(std::stoi(pid), sig), 0);
    EXPECT_EQ(wait_status(f, 5000), std::to_string(128 + sig) + "\n") << "signal " << sig;
    EXPECT_NE(slurp(f.path / "out").find("Main Menu"), std::string::npos) << "signal " << sig;
    EXPECT_NE(slurp(dump).find("Main Menu"), std::string::npos) << "signal " << sig;
  }
}

#ifdef IRONPIT_TEST_XLIB

// Windows come and go while the test looks at them: an error is no reason to exit.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// An X server of its own, on a display number it picks itself, so that a test may kill it.
struct Server {
  Server() {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
    const window_tests::XServer server = window_tests::start_x_server("1024x768x24", true);
    pid = server.pid;
    if (server.display.empty()) {
      stop();
      return;
    }
    name = server.display;
    XSetErrorHandler(ignore_x_error);
    display = XOpenDisplay(name.c_str());
    if (display == nullptr) stop();
  }
  ~Server() {
    if (display != nullptr) XCloseDisplay(display);
    stop();
  }
  void stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  // The program's window once it shows; 0 when none came within five seconds.
  Window game_window() const {
    for (int i = 0; i < 100; ++i) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
      Window found = 0;
      for (unsigned c = 0; c < count && found == 0; ++c) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display, children[c], &a) || a.map_state != IsViewable) continue;
        char* title = nullptr;
        if (XFetchName(display, children[c], &title) && title != nullptr) {
          if (std::string(title) == "Ironpitbrawler") found = children[c];
          XFree(title);
        }
      }
      if (children != nullptr) XFree(children);
      if (found != 0) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }
  // Waits (up to 10 s) until something other than black shows in the window: the game
  // has drawn, so its set-up is over and the display may go.
  bool drawn(Window w) const {
    for (int i = 0; i < 200; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(display, w, &a) && a.width > 0 && a.height > 0) {
        if (XImage* image = XGetImage(display, w, 0, 0, static_cast<unsigned>(a.width),
                                      static_cast<unsigned>(a.height), AllPlanes, ZPixmap)) {
          bool lit = false;
          for (int y = 0; y < a.height && !lit; y += 4)
            for (int x = 0; x < a.width && !lit; x += 4) lit = XGetPixel(image, x, y) != 0;
          XDestroyImage(image);
          if (lit) return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  pid_t pid = -1;
  std::string name;
  Display* display = nullptr;
};

TEST(WindowDisplay, AWindowOrDisplayThatGoesAwayEndsTheProgramInOrder) {
  struct Case {
    const char* what;
    std::function<void(Server&, Window)> act;
  };
  const Case cases[] = {
      {"the client killed by another",
       [](Server& s, Window w) {
         XKillClient(s.display, w);
         XSync(s.display, False);
       }},
      {"the window destroyed by another client",
       [](Server& s, Window w) {
         XDestroyWindow(s.display, w);
         XSync(s.display, False);
       }},
      {"the server dying",
       [](Server& s, Window) {
         XCloseDisplay(s.display);
         s.display = nullptr;
         s.stop();
       }},
  };
  for (const Case& c : cases) {
    Server server;
    if (server.display == nullptr) GTEST_SKIP() << "no Xvfb to run an X server";
    const Folder f;
    const std::string dump = (f.path / "dump").string();
    // A window given up with its display is left to the end of the process, as are the
    // X and D-Bus libraries' own allocations: no leak report.
    start(f, "ASAN_OPTIONS=detect_leaks=0 DISPLAY=" + server.name,
          "--window --seed=1 --dump-screen='" + dump + "' zoom");
    const Window w = server.game_window();
    ASSERT_NE(w, 0u) << c.what << ": no window came\n" << slurp(f.path / "err");
    // The menu drawn, so that the display goes after the window's set-up, not inside it
    // (where Xlib itself may fall over); a window whose pixels cannot be read gets a while.
    if (!server.drawn(w)) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    c.act(server, w);
    EXPECT_EQ(wait_status(f, 5000), "0\n") << c.what << "\n" << slurp(f.path / "err");
    EXPECT_NE(slurp(f.path / "out").find("Main Menu"), std::string::npos) << c.what;
    EXPECT_NE(slurp(dump).find("Main Menu"), std::string::npos) << c.what;
  }
}

#endif

}  // namespace
