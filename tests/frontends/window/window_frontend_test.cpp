// The real window front end on SDL's dummy video driver: the pixels it shows, the
// keys it brings, closing, screenshots and beeps. Skipped where SDL has no video at all.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "expected_picture.hpp"
#include "platform/errors.hpp"
#include "host/data_dirs.hpp"
#include "host/frontends/window/window.hpp"
#include "platform/key_script.hpp"
#include "host/options.hpp"
#include "shell/title_screen.hpp"

namespace {

using namespace platform;
using namespace host;
using namespace host::frontends::window;
using namespace host::picture;

struct WindowTest : ::testing::Test {
  std::unique_ptr<Machine> m = std::make_unique<Machine>();
  std::unique_ptr<WindowFrontend> window;

  void SetUp() override {
    m->data_dirs = data_search_dirs({});
    if (!open({"--scale=1"})) GTEST_SKIP() << "no SDL video here: " << error;
  }
  // A window with these options and key script instead of the one SetUp opened.
  bool open(std::vector<std::string> args, std::string_view script = {}) {
    window.reset();
    try {
      window = std::make_unique<WindowFrontend>(window_settings(args));
    } catch (const std::runtime_error& e) {
      error = e.what();
      return false;
    }
    m->frontend = window.get();
    m->script = ScriptPlayer(parse_key_script(script));
    return true;
  }
  std::string error;

  void key_down(SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.windowID = SDL_GetWindowID(window->window());
    SDL_PushEvent(&e);
  }
  void text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(window->window());
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    SDL_PushEvent(&e);
  }
  // The keys the window hands over after reading its events, in the script notation.
  std::string poll_keys() {
    window->wait_for_input({});
    window->take_keys(m->keyboard);
    std::string keys;
    for (Key k; m->keyboard.pop(k);) keys += key_script_token(k.view());
    return keys;
  }
  // The first pixel of the window's picture (at one step) that differs, or "".
  template <typename Expected>
  std::string first_difference(Expected expected) {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    if (!window->read_output(px, w, h)) return "cannot read the window back";
    if (w != picture_width || h != picture_height) return "size " + std::to_string(w) + "x" + std::to_string(h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((px[y * w + x] & 0xFFFFFF) != expected(x, y)) return std::to_string(x) + "," + std::to_string(y);
    return {};
  }
};

TEST_F(WindowTest, ShowsTheTextScreenWithBlinkingCharacters) {
  window_tests::fill_test_screen(*m);
  window->set_clock(0);
  window->present(*m);
  EXPECT_EQ(first_difference([&](int x, int y) { return window_tests::expected_text_pixel(*m, x, y, true); }), "");
  window->set_clock(300);  // the off half of the character blink
  window->present(*m);
  EXPECT_EQ(first_difference([&](int x, int y) { return window_tests::expected_text_pixel(*m, x, y, false); }), "");
}

TEST_F(WindowTest, ShowsTheTitleScreensPixels) {
  window_tests::fill_test_graphics(*m);
  window->present(*m);
  EXPECT_EQ(first_difference([&](int x, int y) { return window_tests::expected_graphics_pixel(*m, x, y); }), "");
}

TEST_F(WindowTest, ShowsTheRealTitleScreenWhileItWaitsForItsKey) {
  ASSERT_TRUE(open({"--scale=1"}, "{idle}")) << error;
  SDL_Event quit{};
  quit.type = SDL_QUIT;  // ends the program at the title's second poll
  SDL_PushEvent(&quit);
  // The title waits for its key, so the quit ends the program there.
  ASSERT_THROW(shell::title_screen(*m), ProgramEnd);
  ASSERT_EQ(m->mode, ScreenMode::graphics);
  EXPECT_EQ(first_difference([&](int x, int y) { return window_tests::expected_graphics_pixel(*m, x, y); }), "");
}

TEST_F(WindowTest, ScalesInWholeStepsAndStretchesToFourToThree) {
  ASSERT_TRUE(open({"--scale=2"})) << error;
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
  for (int i = 0; i < 100; ++i) window->present(*m);
  window->set_clock(1000);
  window->present(*m);
  EXPECT_EQ(window->redraws(), first);
  m->text.at(2, 2).glyph = 'x';
  window->present(*m);
  EXPECT_EQ(window->redraws(), first + 1);
}

TEST_F(WindowTest, BringsKeysAsThePcGivesThem) {
  struct Case { const char* name; std::function<void()> type; std::string keys; };
  const Case cases[] = {
      {"letters", [&] { text("aZ"); }, "aZ"},
      {"accented letters in code page 437", [&] { text("é£ß"); }, "{code:130}{code:156}{code:225}"},
      {"characters without a glyph", [&] { text("€x"); }, "x"},
      {"enter, escape, backspace, tab", [&] { key_down(SDLK_RETURN); key_down(SDLK_ESCAPE);
                                              key_down(SDLK_BACKSPACE); key_down(SDLK_TAB); },
       "{enter}{esc}{bs}{tab}"},
      {"cursor keys", [&] { key_down(SDLK_UP); key_down(SDLK_LEFT); key_down(SDLK_PAGEDOWN);
                            key_down(SDLK_DELETE); }, "{up}{left}{pgdn}{del}"},
      {"function keys", [&] { key_down(SDLK_F1); key_down(SDLK_F10); key_down(SDLK_F11); },
       "{f1}{f10}{f11}"},
      {"keypad with Num Lock: its digits as text", [&] { key_down(SDLK_KP_8, KMOD_NUM); text("8"); }, "8"},
      {"keypad without Num Lock: the cursor block", [&] { key_down(SDLK_KP_8); key_down(SDLK_KP_1); },
       "{up}{end}"},
      {"keypad typing its digit whatever the press says", [&] { key_down(SDLK_KP_8); text("8"); key_down(SDLK_KP_2); },
       "8{down}"},
      {"ctrl with a letter", [&] { key_down(SDLK_c, KMOD_LCTRL); }, "{code:3}"},
      {"modifiers alone", [&] { key_down(SDLK_LSHIFT, KMOD_LSHIFT); }, ""},
  };
  for (const Case& c : cases) {
    c.type();
    EXPECT_EQ(poll_keys(), c.keys) << c.name;
  }
}

TEST_F(WindowTest, KeyRepeatFillsTheFifteenKeyBuffer) {
  key_down(SDLK_RIGHT);
  for (int i = 0; i < 30; ++i) key_down(SDLK_RIGHT, KMOD_NONE, true);
  collect_keys(*m);
  EXPECT_EQ(m->keyboard.count, Keyboard::capacity);
}

TEST_F(WindowTest, ScriptKeysComeBeforeTheUsers) {
  ASSERT_TRUE(open({"--scale=1"}, "x{idle}y")) << error;
  text("a");
  for (const char* key : {"x", "", "y", "a", ""}) EXPECT_EQ(inkey(*m), key);
  EXPECT_FALSE(window->closed()) << "a used-up script leaves the keyboard to the user";
}

TEST_F(WindowTest, ClosingTheWindowEndsTheProgramWithExitCodeZero) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  try {
    wait_key(*m);
    FAIL() << "the program went on after its window was closed";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 0);
  }
  EXPECT_TRUE(window->closed());
}

TEST_F(WindowTest, AltEnterTogglesFullScreenAndIsNoKey) {
  key_down(SDLK_RETURN, KMOD_LALT);
  EXPECT_EQ(poll_keys(), "");
  EXPECT_TRUE(SDL_GetWindowFlags(window->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  key_down(SDLK_RETURN, KMOD_RALT);
  EXPECT_EQ(poll_keys(), "");
  EXPECT_FALSE(SDL_GetWindowFlags(window->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Reads a PNG as 0xRRGGBB pixels; empty when it is not a 640x400 RGB picture.
std::vector<std::uint32_t> read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<std::uint32_t> px;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return px;
  image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
  px.resize(static_cast<std::size_t>(image.width) * image.height);
  if (image.width != 640 || image.height != 400 ||
      !png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  for (auto& p : px) p &= 0xFFFFFF;
  return px;
}

TEST_F(WindowTest, F12SavesThePictureAsPngInTheCurrentFolder) {
  const auto dir = std::filesystem::temp_directory_path() / ("ironpit_shots_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto old_dir = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  window_tests::fill_test_screen(*m);
  window->set_clock(0);
  window->present(*m);
  key_down(SDLK_F12);
  key_down(SDLK_F12);
  EXPECT_EQ(poll_keys(), "") << "F12 is the window's own key";
  const std::string name = window->last_screenshot();
  std::vector<std::string> files;
  for (const auto& f : std::filesystem::directory_iterator(dir)) files.push_back(f.path().filename());
  std::filesystem::current_path(old_dir);
  EXPECT_EQ(files.size(), 2u) << "each press its own file";
  EXPECT_EQ(name.rfind("ironpitbrawler-", 0), 0u) << name;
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

TEST_F(WindowTest, BeepsAreSilentWithoutAnAudioDevice) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  for (int i = 0; i < 5; ++i) window->beep();
  window->finish(*m, 0);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(WindowDisplay, NoDisplayMeansNoWindow) {
  const char* names[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
  std::vector<std::pair<const char*, std::string>> saved;
  for (const char* n : names) {
    if (const char* v = std::getenv(n)) saved.emplace_back(n, v);
    unsetenv(n);
  }
  EXPECT_FALSE(window_display_available());
  EXPECT_THROW(make_window_frontend(Options{}), std::runtime_error);
  for (const auto& [n, v] : saved) setenv(n, v.c_str(), 1);
}

}  // namespace
