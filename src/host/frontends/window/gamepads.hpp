// Game controllers as keys: the first pad plays player one (W A S D, Z attacks), the
// second player two (8 2 4 6, 1 attacks); Start is Enter and Back is Escape on both.
// Their presses and releases go through the keyboard layer, so held directions repeat
// as held keys do.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/keyboard/keyboard_layer.hpp"

namespace host::frontends::window {

class Gamepads {
 public:
  // Opens SDL's controller support; without it there are no pads, and nothing fails.
  Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;
  ~Gamepads();

  // Takes a controller event (pads plugged in or out, buttons, the stick) at `ms`;
  // false for any other event.
  bool handle(keyboard::KeyboardLayer& layer, const SDL_Event& e, std::uint64_t ms);
  // Everything let go, as the keyboard layer forgets its held keys on losing the focus.
  void release_all();
  int count() const { return static_cast<int>(pads_.size()); }

  // The controls of a pad, each a host key of its own.
  enum Control {
    up,
    down,
    left,
    right,
    stick_up,
    stick_down,
    stick_left,
    stick_right,
    attack,
    start,
    back,
    control_count
  };

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    int player = 0;  // 0: player one, 1: player two
    std::array<bool, control_count> held{};
  };

  void add(int device_index);
  void remove(keyboard::KeyboardLayer& layer, SDL_JoystickID id, std::uint64_t ms);
  void set(keyboard::KeyboardLayer& layer, Pad& pad, Control c, bool held, std::uint64_t ms);
  void stick(keyboard::KeyboardLayer& layer, Pad& pad, Control minus, std::int16_t value,
             std::uint64_t ms);
  Pad* find(SDL_JoystickID id);

  bool ready_ = false;
  std::vector<Pad> pads_;  // at most two, one per player
};

}  // namespace host::frontends::window
