// A real window on SDL's dummy video driver (or an X server), a machine showing in it,
// and SDL events pushed to it as a user's keys would come. Skipped where SDL has no video.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/window/window.hpp"
#include "host/command_line/command_line.hpp"
#include "host/keyboard/key_map.hpp"
#include "host/system/data_dirs.hpp"
#include "platform/errors.hpp"
#include "platform/key_script.hpp"

namespace window_tests {

struct WindowTest : ::testing::Test {
  std::unique_ptr<platform::Machine> m = std::make_unique<platform::Machine>();
  std::unique_ptr<host::frontends::window::WindowFrontend> window;
  std::string error;

  void SetUp() override {
    m->data_dirs = host::data_search_dirs({});
    if (!open({"--scale=1"})) GTEST_SKIP() << "no SDL video here: " << error;
  }
  // The exit code the program ends with at its next wait for a key; none when a key
  // comes instead.
  std::optional<int> end_at_next_wait() {
    try {
      platform::wait_key(*m);
    } catch (const platform::ProgramEnd& end) {
      return end.exit_code;
    }
    return std::nullopt;
  }
  // A window with these options, key script, repeat mode and key map (a shipped
  // map's name) instead of the one SetUp opened.
  bool open(std::vector<std::string> args, std::string_view script = {},
            host::keyboard::RepeatMode repeat = host::keyboard::RepeatMode::pc,
            const std::string& key_map = {}) {
    window.reset();
    try {
      host::keyboard::KeyMap map;
      if (!key_map.empty()) map = host::keyboard::load_key_map(key_map, m->data_dirs);
      window = std::make_unique<host::frontends::window::WindowFrontend>(
          host::frontends::window::window_settings(
              host::parse_command_line(args).options.frontend_options),
          repeat, map);
    } catch (const std::runtime_error& e) {
      error = e.what();
      return false;
    }
    m->frontend = window.get();
    m->script = platform::ScriptPlayer(platform::parse_key_script(script));
    return true;
  }

  void push_key(Uint32 type, SDL_Scancode sc, Uint16 mod, bool repeat) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    e.key.keysym.mod = mod;
    e.key.windowID = SDL_GetWindowID(window->window());
    SDL_PushEvent(&e);
  }
  void key_down(SDL_Scancode sc, Uint16 mod = KMOD_NONE, bool repeat = false) {
    push_key(SDL_KEYDOWN, sc, mod, repeat);
  }
  void key_up(SDL_Scancode sc, Uint16 mod = KMOD_NONE) { push_key(SDL_KEYUP, sc, mod, false); }
  void text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(window->window());
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    SDL_PushEvent(&e);
  }
  void window_event(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    e.window.windowID = SDL_GetWindowID(window->window());
    SDL_PushEvent(&e);
  }
  // The keys the window hands over after reading its events, in the script notation.
  std::string poll_keys() {
    window->wait_for_input({});
    window->take_keys(m->keyboard);
    std::string keys;
    for (platform::Key k; m->keyboard.pop(k);) keys += platform::key_script_token(k.view());
    return keys;
  }
  // The first pixel of the window's picture (at one step) that differs, or "".
  template <typename Expected>
  std::string first_difference(Expected expected) {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    if (!window->read_output(px, w, h)) return "cannot read the window back";
    if (w != host::picture::picture_width || h != host::picture::picture_height)
      return "size " + std::to_string(w) + "x" + std::to_string(h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((px[y * w + x] & 0xFFFFFF) != expected(x, y))
          return std::to_string(x) + "," + std::to_string(y);
    return {};
  }
};

}  // namespace window_tests
