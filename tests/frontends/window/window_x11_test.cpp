// The program's window on an X server of its own (1366x768), driven as a user would with
// xdotool: a held key stops at its release; maximised and full screen, with and without a
// window manager, the picture fills the area, centred. Skipped without Xvfb, xdotool, xwd.
// IRONPIT_SCREENSHOTS=DIR keeps the screenshots there as PNG files to look at.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "frontends/window/layout.hpp"
#include "host/pictures/screen_image.hpp"
#include "host/sessions/recording.hpp"
#include "platform/key_script.hpp"
#include "x_server.hpp"

namespace {

namespace fs = std::filesystem;
using host::frontends::window::PictureRect;

// Drives the real program on a private Xvfb server and checks it from outside: window geometry
// from xwininfo, pixels from an xwd dump, and key timing from the program's own recording. The
// fixture starts the server first; a test that wants a window manager starts it next, then the
// game, whose window id the other helpers take. TearDown goes through them in the reverse order.
// This screen size both sets up the server and gives the expected full-screen geometry.
constexpr int screen_w = 1366, screen_h = 768;

bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Reads until the writers have closed the pipe, so a command left running in the background must
// send its output elsewhere. A command that cannot run gives "".
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  return out;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A window dump (xwd's format: a big-endian header, then rows of true-colour pixels).
host::ScreenImage read_xwd(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), {});
  host::ScreenImage img;
  // The fixed header is 25 words of 4 bytes; a missing or shorter file returns before the image's
  // size is filled in.
  if (d.size() < 100) return img;
  const auto field = [&](int i) {
    const std::size_t at = static_cast<std::size_t>(i) * 4;
    return std::uint32_t{d[at]} << 24 | std::uint32_t{d[at + 1]} << 16 |
           std::uint32_t{d[at + 2]} << 8 | d[at + 3];
  };
  const std::uint32_t header = field(0), w = field(4), h = field(5), lsb_first = field(7) == 0,
                      bits = field(11), line = field(12),
                      masks[3] = {field(14), field(15), field(16)}, colours = field(19);
  // The stored header size includes the window's name after the fixed part; then come colour
  // entries of 12 bytes each, and after them the pixels.
  const std::size_t start = header + colours * 12;
  if (bits != 32 || d.size() < start + static_cast<std::size_t>(line) * h) return img;
  img.width = static_cast<int>(w);
  img.height = static_cast<int>(h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const unsigned char* p = &d[start + y * line + x * 4];
      const std::uint32_t v = lsb_first
                                  ? (p[3] << 24 | p[2] << 16 | p[1] << 8 | p[0])
                                  : (std::uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]);
      std::uint8_t c[3];
      // A mask and its negative leave the mask's lowest bit, and dividing by that moves the
      // channel down: with mask 0xFF0000 and value 0x123456, 0x120000 / 0x10000 = 0x12.
      for (int i = 0; i < 3; ++i)
        c[i] = static_cast<std::uint8_t>((v & masks[i]) / (masks[i] & -masks[i]));
      img.pixels.push_back({c[0], c[1], c[2]});
    }
  return img;
}

// Where anything but black is.
PictureRect lit_area(const host::ScreenImage& img) {
  // The box starts inside out, so the first lit pixel sets all four sides; x1 still at -1 means
  // nothing was lit.
  int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const platform::Rgb& p = img.at(x, y);
      // Near black counts as black: 15,15,15 sums to 45 and is skipped, 16,16,16 reaches 48 and is
      // lit.
      if (p.r + p.g + p.b < 48) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  return x1 < 0 ? PictureRect{} : PictureRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip leaves SetUp at once, but TearDown still runs, which is why it tests the pids and the
    // folder before using them.
    for (const char* p : {"Xvfb", "xdotool", "xwd"})
      if (!have(p)) GTEST_SKIP() << p << " is not installed";
    dir_ = fs::temp_directory_path() / ("ironpit_x11_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    const window_tests::XServer server = window_tests::start_x_server(
        std::to_string(screen_w) + "x" + std::to_string(screen_h) + "x24", false);
    // Kept before the check, so TearDown also ends a server that started but gave no display
    // number.
    server_ = server.pid;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    display_ = server.display;
  }
  void TearDown() override {
    stop_game();
    for (const pid_t p : {wm_, server_})
      if (p > 0) {
        kill(p, SIGTERM);
        waitpid(p, nullptr, 0);
      }
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string x(const std::string& command) const {
    return output_of("DISPLAY=" + display_ + " " + command + " 2>/dev/null");
  }
  bool start_window_manager() {
    if (!have("openbox")) return false;
    wm_ = fork();
    if (wm_ == 0) {
      setenv("DISPLAY", display_.c_str(), 1);
      execlp("openbox", "openbox", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The window manager sets this property on the root window once it is running; up to 50 looks,
    // 100 ms apart, wait for it.
    for (int i = 0;
         i < 50 && x("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos;
         ++i)
      sleep_ms(100);
    return true;
  }
  // Starts the program with these arguments; returns its window's id ("" when none came).
  std::string start_game(const std::string& args) {
    // The game's output goes to a file, so the pipe carries nothing but the pid from echo $! and
    // closes while the game runs on. Data and settings stay in the test's folder, and the dummy
    // driver needs no sound device.
    const std::string line = "DISPLAY=" + display_ +
                             " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" +
                             (dir_ / "data").string() + "' XDG_CONFIG_HOME='" +
                             (dir_ / "config").string() + "' '" IRONPIT_PROGRAM "' --window " +
                             args + " >'" + (dir_ / "out").string() + "' 2>&1 & echo $!";
    game_ = std::atoi(output_of(line).c_str());
    // --sync waits for the window to appear and timeout ends that wait after 10 s with no output,
    // hence an empty id; of several matches the first line is kept.
    std::string id = x("timeout 10 xdotool search --sync --name '^Ironpitbrawler$'");
    id = id.substr(0, id.find('\n'));
    sleep_ms(700);  // mapped, drawn, and in full screen where asked
    return id;
  }
  void stop_game() {
    if (game_ <= 0) return;
    kill(game_, SIGTERM);
    waitpid(game_, nullptr, 0);
    // Cleared so that TearDown's call does nothing after a test has stopped the game itself.
    game_ = 0;
  }
  // The window's size and place on the screen.
  PictureRect geometry(const std::string& window) const {
    const std::string info = x("xwininfo -id " + window);
    const auto number = [&](const std::string& label) {
      const std::size_t at = info.find(label);
      // A missing label gives -1, so the geometry of a window that is gone matches no expected
      // rectangle.
      return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + label.size());
    };
    return {number("Absolute upper-left X:"), number("Absolute upper-left Y:"), number("Width:"),
            number("Height:")};
  }
  host::ScreenImage screenshot(const std::string& window, const std::string& name) const {
    const std::string file = (dir_ / (name + ".xwd")).string();
    x("xwd -silent -id " + window + " -out '" + file + "'");
    host::ScreenImage img = read_xwd(file);
    if (const char* keep = std::getenv("IRONPIT_SCREENSHOTS"))
      host::write_png(img, (fs::path(keep) / (name + ".png")).string());
    return img;
  }
  // The picture in the window fills it, centred, as the window's own layout puts it.
  void expect_filled(const std::string& window, const std::string& name) const {
    const PictureRect g = geometry(window);
    const host::ScreenImage img = screenshot(window, name);
    ASSERT_EQ(img.width, g.w) << name;
    // The lit box equals the picture's rectangle when the game's screen has something lit along
    // each of its four sides.
    const PictureRect lit = lit_area(img);
    const PictureRect want = host::frontends::window::fit_picture(g.w, g.h, false);
    EXPECT_EQ(lit, want) << name << ": lit " << lit.x << "," << lit.y << " " << lit.w << "x"
                         << lit.h << " in a window " << g.w << "x" << g.h;
    EXPECT_TRUE(want.w == g.w || want.h == g.h) << name << ": the picture meets two sides";
  }

  fs::path dir_;
  std::string display_;
  pid_t server_ = 0, wm_ = 0, game_ = 0;
};

TEST_F(RealWindow, AKeyHeldTwoSecondsStopsWithinAPassOfItsRelease) {
  const std::string record = (dir_ / "held.rec").string();
  const std::string window =
      start_game("--seed=1 --record='" + record +
                 "' --keys='{enter}{enter}{enter}{enter}{enter}2{enter}2{enter}' zoom");
  ASSERT_FALSE(window.empty()) << "no window came";
  sleep_ms(1000);  // into the match
  x("xdotool windowfocus --sync " + window + " keydown d sleep 2 keyup d");
  sleep_ms(1500);
  stop_game();
  const auto steps = host::read_recording(record).steps;
  std::vector<std::uint64_t> d_polls;  // the polls (one a pass in the match) that took a d
  std::uint64_t poll = 0;
  // A step is either one key or a run of idle polls, so poll is a running index: idle 10, d, idle
  // 3, d puts the two at 10 and 14.
  for (const auto& s : steps) {
    if (s.key == "d") d_polls.push_back(poll);
    poll += s.key.empty() ? static_cast<std::uint64_t>(s.idle) : 1;
  }
  ASSERT_FALSE(d_polls.empty()) << "the match took no d";
  // Held 2 s: the press and 10.9 repeats a second after the first half second; the last
  // taken no later than one 50 ms pass after the release.
  EXPECT_GE(d_polls.size(), 15u);
  // About 1 + 1.5 * 10.9 = 17 are expected; the bounds leave two either way.
  EXPECT_LE(d_polls.size(), 19u);
  // 2000 / 50 + 1 = 41 passes from first to last; a backlog of repeats worked off after the
  // release would stretch the distance beyond that.
  EXPECT_LE(d_polls.back() - d_polls.front(), 2000u / 50 + 1);
}

TEST_F(RealWindow, FullScreenWithoutAWindowManagerFillsTheScreenCentred) {
  const std::string window = start_game("--fullscreen --seed=1");
  ASSERT_FALSE(window.empty()) << "no window came";
  EXPECT_EQ(geometry(window), (PictureRect{0, 0, screen_w, screen_h}));
  expect_filled(window, "fullscreen-without-wm");
}

TEST_F(RealWindow, MaximisedAndFullScreenThePictureFillsTheAreaCentred) {
  if (!start_window_manager()) GTEST_SKIP() << "openbox is not installed";
  const std::string window = start_game("--seed=1");
  ASSERT_FALSE(window.empty()) << "no window came";
  const PictureRect before = geometry(window);
  EXPECT_EQ(before.w, 640) << "a 1366x768 desktop holds one whole step";
  // A double click on the title bar maximises.
  x("xdotool mousemove " + std::to_string(before.x + 100) + " " + std::to_string(before.y - 8) +
    " click --repeat 2 --delay 80 1");
  sleep_ms(1000);
  const PictureRect maximised = geometry(window);
  // The height is left open here, since the title bar keeps part of it.
  EXPECT_EQ(maximised.w, screen_w);
  expect_filled(window, "maximised");
  x("xdotool windowfocus --sync " + window + " key alt+Return");
  sleep_ms(1000);
  EXPECT_EQ(geometry(window), (PictureRect{0, 0, screen_w, screen_h}));
  expect_filled(window, "fullscreen");
}

}  // namespace
