// The real window front end on SDL's dummy video driver: the pixels it shows, the
// keys it brings, closing, screenshots and beeps. Skipped where SDL has no video at all.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "expected_picture.hpp"
#include "frontends/window/window.hpp"
#include "host/options/options.hpp"
#include "host/system/data_dirs.hpp"
#include "platform/errors.hpp"
#include "platform/key_script.hpp"
#include "shell/title_screen.hpp"
#include "window_fixture.hpp"

namespace {

using namespace platform;
using namespace host;
using namespace host::frontends::window;
using namespace host::picture;
using window_tests::WindowTest;

// Drives a real window through the fixture and checks what comes out: pixels read back and
// compared with the machine's own screen, keys handed over, screenshot files and queued tone. A
// picture has to be presented before it is read back, and pushed events take effect only when the
// window next reads its queue, through poll_keys, inkey or a wait for a key. The clock is set by
// hand where blinking matters, so the phase shown does not depend on how fast the test runs. The
// last case needs no window: it takes away the display and expects the front end to refuse.
TEST_F(WindowTest, ShowsTheTextScreenWithBlinkingCharacters) {
  window_tests::fill_test_screen(*m);
  window->set_clock(0);
  window->present(*m);
  EXPECT_EQ(first_difference(
                [&](int x, int y) { return window_tests::expected_text_pixel(*m, x, y, true); }),
            "");
  window->set_clock(300);  // the off half of the character blink
  window->present(*m);
  EXPECT_EQ(first_difference(
                [&](int x, int y) { return window_tests::expected_text_pixel(*m, x, y, false); }),
            "");
}

TEST_F(WindowTest, ShowsTheTitleScreensPixels) {
  window_tests::fill_test_graphics(*m);
  window->present(*m);
  EXPECT_EQ(first_difference(
                [&](int x, int y) { return window_tests::expected_graphics_pixel(*m, x, y); }),
            "");
}

TEST_F(WindowTest, ShowsTheRealTitleScreenWhileItWaitsForItsKey) {
  ASSERT_TRUE(open({"--scale=1"}, "{idle}")) << error;
  // Queued before the title runs, because title_screen would otherwise wait for a key that nobody
  // presses.
  SDL_Event quit{};
  quit.type = SDL_QUIT;  // ends the program at the title's second poll
  SDL_PushEvent(&quit);
  // The title waits for its key, so the quit ends the program there.
  ASSERT_THROW(shell::title_screen(*m), ProgramEnd);
  // The exception leaves the machine and the window as they were, so the title can still be
  // compared pixel by pixel with the graphics memory it was drawn from.
  ASSERT_EQ(m->mode, ScreenMode::graphics);
  EXPECT_EQ(first_difference(
                [&](int x, int y) { return window_tests::expected_graphics_pixel(*m, x, y); }),
            "");
}

TEST_F(WindowTest, ScalesInWholeStepsAndStretchesToFourToThree) {
  ASSERT_TRUE(open({"--scale=2"})) << error;
  // At scale 2 this cell covers 16x32 window pixels. Window pixel (15, 15) is picture pixel (7,
  // 7), glyph row 7 / 2 = 3, the empty upper half, so it has the blue background. Window pixel (0,
  // 16) is picture pixel (0, 8), glyph row 4, the first lit one, so it is yellow.
  m->text.at(1, 1) = {0xDC, 0x1E};  // lower half block, yellow on blue
  window->present(*m);
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(window->read_output(px, w, h));
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 800);
  EXPECT_EQ(px[15 * w + 15] & 0xFFFFFF, 0x0000AAu);
  EXPECT_EQ(px[16 * w + 0] & 0xFFFFFF, 0xFFFF55u);
  ASSERT_TRUE(open({"--scale=1", "--aspect"})) << error;
  m->text.cells.fill({0xDB, 0x0C});
  window->present(*m);
  ASSERT_TRUE(window->read_output(px, w, h));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  EXPECT_EQ(px[240 * w + 320] & 0xFFFFFF, 0xFF5555u);
  EXPECT_EQ(px[479 * w + 639] & 0xFFFFFF, 0xFF5555u) << "the picture fills the 4:3 window";
}

TEST_F(WindowTest, RedrawsOnlyWhenTheScreenChanges) {
  window->set_clock(0);
  window->present(*m);
  const int first = window->redraws();
  // Neither presenting an unchanged screen again nor moving the clock by a second may count as a
  // redraw; one changed glyph must then add exactly one.
  for (int i = 0; i < 100; ++i) window->present(*m);
  window->set_clock(1000);
  window->present(*m);
  EXPECT_EQ(window->redraws(), first);
  m->text.at(2, 2).glyph = 'x';
  window->present(*m);
  EXPECT_EQ(window->redraws(), first + 1);
}

TEST_F(WindowTest, ScriptKeysComeBeforeTheUsers) {
  ASSERT_TRUE(open({"--scale=1"}, "x{idle}y")) << error;
  // The user's key is in SDL's queue before the first inkey, yet it comes out fourth: the script's
  // idle step yields an empty result rather than letting the user's key in between x and y.
  text("a");
  for (const char* key : {"x", "", "y", "a", ""}) EXPECT_EQ(inkey(*m), key);
  EXPECT_FALSE(window->closed()) << "a used-up script leaves the keyboard to the user";
}

TEST_F(WindowTest, ClosingTheWindowEndsTheProgramWithExitCodeZero) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  // When a key comes instead of the end, the helper returns an empty optional, which never equals
  // 0, so that fails here too.
  EXPECT_EQ(end_at_next_wait(), 0) << "the program went on after its window was closed";
  EXPECT_TRUE(window->closed());
}

// Both Alt keys are tried, one to enter full screen and the other to leave it. The poll comes
// before each check of the state because the toggle happens as the events are read.
TEST_F(WindowTest, AltEnterTogglesFullScreenAndIsNoKey) {
  key_down(SDL_SCANCODE_RETURN, KMOD_LALT);
  EXPECT_EQ(poll_keys(), "");
  EXPECT_TRUE(window->fullscreen());
  key_down(SDL_SCANCODE_RETURN, KMOD_RALT);
  EXPECT_EQ(poll_keys(), "");
  EXPECT_FALSE(window->fullscreen());
}

// Reads a PNG as 0xRRGGBB pixels; empty when it is not a 640x400 RGB picture.
std::vector<std::uint32_t> read_png(const std::string& path) {
  png_image image{};
  // libpng's simplified reader needs a zeroed structure with its version set before the first
  // call.
  image.version = PNG_IMAGE_VERSION;
  std::vector<std::uint32_t> px;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return px;
  // The format is chosen between the two read calls, so libpng converts the file's pixels to four
  // bytes each, one word of px per pixel.
  image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
  px.resize(static_cast<std::size_t>(image.width) * image.height);
  // The size is tested first, so a picture of another size is never decoded; the begun read still
  // holds memory then, which png_image_free gives back. The row stride of 0 means rows packed
  // without gaps.
  if (image.width != 640 || image.height != 400 ||
      !png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  // Clears the alpha byte, so the words compare directly with the expected 0xRRGGBB colours.
  for (auto& p : px) p &= 0xFFFFFF;
  return px;
}

TEST_F(WindowTest, F12SavesThePictureAsPngInTheCurrentFolder) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("ironpit_shots_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto old_dir = std::filesystem::current_path();
  // Screenshots go to the current folder, so the test moves into an empty one of its own, where
  // two files mean two screenshots.
  std::filesystem::current_path(dir);
  window_tests::fill_test_screen(*m);
  window->set_clock(0);
  window->present(*m);
  key_down(SDL_SCANCODE_F12);
  // Both presses are read in the same poll, so the two pictures are saved almost at once and their
  // names still have to differ.
  key_down(SDL_SCANCODE_F12);
  EXPECT_EQ(poll_keys(), "") << "F12 is the window's own key";
  const std::string name = window->last_screenshot();
  std::vector<std::string> files;
  for (const auto& f : std::filesystem::directory_iterator(dir))
    files.push_back(f.path().filename());
  // Goes back before the checks, so that a failing one cannot leave later tests in a folder of
  // this test.
  std::filesystem::current_path(old_dir);
  EXPECT_EQ(files.size(), 2u) << "each press its own file";
  EXPECT_EQ(name.rfind("ironpitbrawler-", 0), 0u) << name;
  // The name carries no folder, and the current folder has changed since, so it is joined to the
  // folder again.
  const auto px = read_png((dir / name).string());
  ASSERT_EQ(px.size(), 640u * 400u);
  std::string diff;
  for (int y = 0; y < 400 && diff.empty(); ++y)
    for (int x = 0; x < 640 && diff.empty(); ++x)
      if (px[y * 640 + x] != window_tests::expected_text_pixel(*m, x, y, true))
        diff = std::to_string(x) + "," + std::to_string(y);
  EXPECT_EQ(diff, "");
  std::filesystem::remove_all(dir);
}

// Sets an environment variable for a while and puts back what was there (or nothing).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied, since setenv may invalidate the pointer getenv gave. An empty
    // optional means the variable was not set, which differs from being set to an empty string.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  // A copy would put the old value back a second time, possibly over a newer one.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

// Without an audio device beeping is silent and the way out is not held up by it; with
// one, a beeping loop queues at most the beeper's limit of tone.
TEST_F(WindowTest, BeepsQueueUpToTheirLimitAndAreSilentWithoutAnAudioDevice) {
  {
    // The driver is set before the window is opened and stays set while it beeps; the block's end
    // restores it before the dummy driver is chosen.
    const ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    ASSERT_TRUE(open({"--scale=1"})) << error;
    for (int i = 0; i < 5; ++i) window->beep();
    EXPECT_FALSE(window->beeper().has_device());
    EXPECT_EQ(window->beeper().queued_beeps(), 0.0);
    EXPECT_NO_THROW(window->finish(*m, 0));
  }
  const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  ASSERT_TRUE(open({"--scale=1"})) << error;
  window->beep();
  if (!window->beeper().has_device()) GTEST_SKIP() << "SDL has no dummy audio driver here";
  EXPECT_GT(window->beeper().queued_beeps(), 0.5) << "the first beep is queued";
  // Three times the limit is asked for. The queue is measured in beeps, with fractions, so the
  // bounds leave one beep either way around the limit.
  for (int i = 0; i < 3 * Beeper::max_queued_beeps; ++i) window->beep();
  EXPECT_LE(window->beeper().queued_beeps(), Beeper::max_queued_beeps + 1.0);
  EXPECT_GT(window->beeper().queued_beeps(), Beeper::max_queued_beeps - 1.0);
}

TEST(WindowDisplay, NoDisplayMeansNoWindow) {
  const char* names[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
  std::vector<std::pair<const char*, std::string>> saved;
  for (const char* n : names) {
    // The values are copied before unsetenv, which may invalidate getenv's pointer. Variables that
    // were not set are not saved and so stay unset afterwards.
    if (const char* v = std::getenv(n)) saved.emplace_back(n, v);
    unsetenv(n);
  }
  // These are expectations, not assertions, so a failure still reaches the loop that restores the
  // environment for later tests.
  EXPECT_FALSE(window_display_available());
  EXPECT_THROW(make_window_frontend(Options{}), std::runtime_error);
  for (const auto& [n, v] : saved) setenv(n, v.c_str(), 1);
}

}  // namespace
