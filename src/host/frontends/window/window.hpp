// [x] 16 colours + blink  [x] code page 437 8x8 glyphs  [x] 320x200 pixels  [x] cursor
// [x] whole-step / 4:3 scaling  [x] full screen  [x] PNG screenshot  [x] beep
// [x] icon  [ ] Alt+letter keys  [ ] Shift/Ctrl with function keys
// The window front end (SDL2): the adapter's picture in a resizable desktop window.
// Registers itself as "window"; the class is here for the tests that read its pixels
// back and feed it SDL events.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/frontends/window/beeper.hpp"
#include "host/frontends/window/layout.hpp"
#include "host/picture/picture.hpp"
#include "host/options.hpp"
#include "platform/frontend.hpp"

namespace host::frontends::window {

// True when a display is there to open a window on.
bool window_display_available();

// Throws std::runtime_error with a one-line message when no window can be opened.
std::unique_ptr<platform::Frontend> make_window_frontend(const Options& options);

class WindowFrontend final : public platform::Frontend {
 public:
  // Opens the window (SDL video must be usable). Throws std::runtime_error with a
  // one-line message when it cannot.
  explicit WindowFrontend(const WindowSettings& settings);
  WindowFrontend(const WindowFrontend&) = delete;
  WindowFrontend& operator=(const WindowFrontend&) = delete;
  ~WindowFrontend() override;

  void present(const platform::Machine& m) override;
  void wait_for_input(Clock::time_point deadline) override;
  void take_keys(platform::Keyboard& keyboard) override;
  bool closed() const override { return closed_; }
  void beep() override;
  void show_status(std::string_view text) override;  // in the title bar
  void finish(const platform::Machine& m, int exit_code) override;

  // --- for tests and measurements ---
  // What the window shows now, at the renderer's output size, 0xAARRGGBB rows top first.
  bool read_output(std::vector<std::uint32_t>& pixels, int& w, int& h);
  int redraws() const { return redraws_; }  // pictures drawn into the window so far
  // Freezes the blink clock at `ms` since start (nullopt: the real clock again).
  void set_clock(std::optional<std::uint64_t> ms) { fixed_ms_ = ms; }
  const std::string& last_screenshot() const { return last_screenshot_; }  // "" for none
  SDL_Window* window() const { return window_; }

 private:
  void handle(const SDL_Event& e);
  void pump(std::uint32_t wait_ms);  // handles all waiting events, waiting up to wait_ms for one
  void draw();                       // copies the picture to the window
  void show();                       // draw() and present
  void toggle_fullscreen();
  void save_screenshot();
  void queue_key(std::string_view key);
  void close_window();
  std::uint64_t now_ms() const;

  WindowSettings settings_;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* sharp_ = nullptr;  // the picture in whole steps, for smooth 4:3 stretching
  int sharp_step_ = 0;
  bool video_ = false;

  picture::Picture picture_;
  bool drawn_ = false;  // the texture holds a picture
  int redraws_ = 0;
  bool closed_ = false;

  static constexpr std::size_t pending_capacity = 128;
  std::string pending_;     // the bytes of the keys typed since the last poll
  std::string keypad_key_;  // a keypad cursor key waiting to see whether its digit follows

  Beeper beeper_;
  std::string last_screenshot_;
  std::string status_;  // the title while no screenshot's name shows; "" for the plain one
  std::uint64_t title_reset_ms_ = 0;  // when to put the plain title back, 0 = never
  std::uint64_t start_ms_ = 0;
  std::optional<std::uint64_t> fixed_ms_;
};

}  // namespace host::frontends::window
