// Game controllers: plugged in and out while the game runs, their buttons and stick as keys.
#include "host/frontends/window/gamepads.hpp"

#include <algorithm>

namespace host::frontends::window {

using keyboard::Action;
using keyboard::HostKey;

namespace {

constexpr int players = 2;
// The stick counts as pushed beyond this and as let go again below the lower mark, so a
// stick resting near the threshold does not chatter.
constexpr int stick_pressed = 16384, stick_released = 8192;
// Pads' controls are host keys at places no keyboard has.
constexpr keyboard::Place first_pad_place = 0x200;

// What each player's controls type: the directions (D-pad and stick alike), the attack,
// Start and Back.
constexpr std::array<std::array<char32_t, Gamepads::control_count>, players> control_keys = {{
    {U'w', U's', U'a', U'd', U'w', U's', U'a', U'd', U'z', U'\r', 27},
    {U'8', U'2', U'4', U'6', U'8', U'2', U'4', U'6', U'1', U'\r', 27},
}};

int control_of_button(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Gamepads::up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Gamepads::down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Gamepads::left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Gamepads::right;
    case SDL_CONTROLLER_BUTTON_A: return Gamepads::attack;  // the south button
    case SDL_CONTROLLER_BUTTON_START: return Gamepads::start;
    case SDL_CONTROLLER_BUTTON_BACK: return Gamepads::back;
    default: return -1;
  }
}

}  // namespace

Gamepads::Gamepads() { ready_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }

Gamepads::~Gamepads() {
  for (Pad& p : pads_) SDL_GameControllerClose(p.controller);
  if (ready_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

Gamepads::Pad* Gamepads::find(SDL_JoystickID id) {
  const auto p =
      std::find_if(pads_.begin(), pads_.end(), [&](const Pad& pad) { return pad.id == id; });
  return p == pads_.end() ? nullptr : &*p;
}

// A pad takes the first player without one; a third waits until one is unplugged.
void Gamepads::add(int device_index) {
  if (static_cast<int>(pads_.size()) >= players) return;
  SDL_GameController* c = SDL_GameControllerOpen(device_index);
  if (c == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  if (find(id) != nullptr) {  // told twice
    SDL_GameControllerClose(c);
    return;
  }
  int player = 0;
  while (std::any_of(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.player == player; }))
    ++player;
  pads_.push_back({c, id, player, {}});
}

void Gamepads::remove(keyboard::KeyboardLayer& layer, SDL_JoystickID id, std::uint64_t ms) {
  Pad* pad = find(id);
  if (pad == nullptr) return;
  for (int c = 0; c < control_count; ++c) set(layer, *pad, static_cast<Control>(c), false, ms);
  SDL_GameControllerClose(pad->controller);
  pads_.erase(pads_.begin() + (pad - pads_.data()));
}

void Gamepads::set(keyboard::KeyboardLayer& layer, Pad& pad, Control c, bool held,
                   std::uint64_t ms) {
  if (pad.held[c] == held) return;
  pad.held[c] = held;
  const HostKey key{static_cast<keyboard::Place>(first_pad_place + pad.player * control_count + c),
                    control_keys[pad.player][c], false};
  layer.feed({held ? Action::down : Action::up, key, ms});
}

// One axis of the stick: `minus` is the control of its negative side, the next its positive.
void Gamepads::stick(keyboard::KeyboardLayer& layer, Pad& pad, Control minus, std::int16_t value,
                     std::uint64_t ms) {
  const auto plus = static_cast<Control>(minus + 1);
  for (const auto& [c, v] : {std::pair{minus, -int{value}}, std::pair{plus, int{value}}})
    set(layer, pad, c, v > (pad.held[c] ? stick_released : stick_pressed), ms);
}

bool Gamepads::handle(keyboard::KeyboardLayer& layer, const SDL_Event& e, std::uint64_t ms) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: add(e.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: remove(layer, e.cdevice.which, ms); return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = find(e.cbutton.which);
      const int c = control_of_button(e.cbutton.button);
      if (pad != nullptr && c >= 0)
        set(layer, *pad, static_cast<Control>(c), e.type == SDL_CONTROLLERBUTTONDOWN, ms);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* pad = find(e.caxis.which);
      if (pad == nullptr) return true;
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
        stick(layer, *pad, stick_left, e.caxis.value, ms);
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        stick(layer, *pad, stick_up, e.caxis.value, ms);
      return true;
    }
    default: return false;
  }
}

void Gamepads::release_all() {
  for (Pad& p : pads_) p.held.fill(false);
}

}  // namespace host::frontends::window
