// Game controllers as keys: the first pad plays player one (W A S D, Z attacks), the
// second player two (8 2 4 6, 1 attacks); Start is Enter and Back is Escape on both.
// Their presses and releases go through the keyboard layer, so held directions repeat
// as held keys do.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/keyboard/gamepad_keys.hpp"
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

 private:
  static constexpr std::size_t control_count = keyboard::pad_control_count;
  static constexpr std::size_t direction_count = 4;  // the first controls: up, down, left, right

  // A direction is held while the D-pad or the stick holds it, so neither lets go of
  // the other's key.
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    int player = 0;                             // 0: player one, 1: player two
    std::array<bool, control_count> button{};   // the D-pad and the buttons
    std::array<bool, direction_count> stick{};  // the stick's four directions
    std::array<bool, control_count> held{};     // as the keyboard layer was told
  };

  void add(int device_index);
  void remove(keyboard::KeyboardLayer& layer, SDL_JoystickID id, std::uint64_t ms);
  void update(keyboard::KeyboardLayer& layer, Pad& pad, keyboard::PadControl c, std::uint64_t ms);
  void stick(keyboard::KeyboardLayer& layer, Pad& pad, keyboard::PadControl minus,
             std::int16_t value, std::uint64_t ms);
  Pad* find(SDL_JoystickID id);

  bool ready_ = false;
  std::vector<Pad> pads_;  // at most two, one per player
};

}  // namespace host::frontends::window
