// The window front end (SDL2): the adapter's picture (drawn by host/picture) in a
// resizable desktop window or full screen, with the beep, F12 screenshots, key maps and
// gamepads. The PC's extended codes for Alt+letter and for Shift/Ctrl with a function
// key are not made: the game reads none of them. Registers itself as "window"; the class
// is here for the tests that read its pixels back and feed it SDL events.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/window/beeper.hpp"
#include "frontends/window/gamepads.hpp"
#include "frontends/window/keys.hpp"
#include "frontends/window/layout.hpp"
#include "host/keyboard/keyboard_layer.hpp"
#include "host/options/options.hpp"
#include "host/pictures/picture.hpp"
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
  explicit WindowFrontend(const WindowSettings& settings,
                          keyboard::RepeatMode repeat = keyboard::RepeatMode::pc,
                          keyboard::KeyMap key_map = {});
  WindowFrontend(const WindowFrontend&) = delete;
  WindowFrontend& operator=(const WindowFrontend&) = delete;
  ~WindowFrontend() override;

  void present(const platform::Screen& m) override;
  void wait_for_input(Clock::time_point deadline) override;
  void take_keys(platform::Keyboard& keyboard) override;
  bool closed() const override { return closed_; }
  void beep() override;
  void show_status(std::string_view text) override;  // in the title bar
  void finish(const platform::Screen& m, int exit_code) override;

  // --- for tests and measurements ---
  // What the window shows now, at the renderer's output size, 0xAARRGGBB rows top first.
  bool read_output(std::vector<std::uint32_t>& pixels, int& w, int& h);
  int redraws() const { return redraws_; }  // pictures drawn into the window so far
  // Freezes the clock of blinking and of key events at `ms` since start (nullopt: the
  // real clock and the events' own times again).
  void set_clock(std::optional<std::uint64_t> ms) { fixed_ms_ = ms; }
  const std::string& last_screenshot() const { return last_screenshot_; }  // "" for none
  SDL_Window* window() const { return window_; }
  bool fullscreen() const { return fullscreen_; }
  int gamepads() const { return gamepads_ ? gamepads_->count() : 0; }
  const Beeper& beeper() const { return beeper_; }

 private:
  void handle(const SDL_Event& e);
  void pump(std::uint32_t wait_ms);  // handles all waiting events, waiting up to wait_ms for one
  void draw();                       // copies the picture to the window
  void show();                       // draw() and present
  void set_fullscreen(bool on);
  void save_screenshot();
  void show_note(const std::string& note);  // in the title bar for a while
  void close_window();
  std::uint64_t now_ms() const;
  std::uint64_t event_ms(Uint32 timestamp) const;  // an event's time on the now_ms() clock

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
  bool fullscreen_ = false;
  SDL_Rect windowed_{};  // where the window was before it covered the display itself

  keyboard::KeyboardLayer layer_;
  KeyEvents key_events_;
  std::unique_ptr<Gamepads> gamepads_;
  bool num_lock_noted_ = false;  // the title bar said once that the keypad needs Num Lock

  Beeper beeper_;
  std::string last_screenshot_;
  std::string status_;  // the title while no screenshot's name shows; "" for the plain one
  std::uint64_t title_reset_ms_ = 0;  // when to put the plain title back, 0 = never
  std::uint64_t start_ms_ = 0;
  std::optional<std::uint64_t> fixed_ms_;
};

}  // namespace host::frontends::window
