// Game controllers: plugged in and out while the game runs, their buttons and stick as keys.
#include "frontends/window/gamepads.hpp"

#include <algorithm>
#include <optional>

namespace host::frontends::window {

using keyboard::Action;
using keyboard::PadControl;

namespace {

// The most pads that are open together. add() leans on this cap: with fewer than two pads taken,
// player 0 or 1 must be free, so its search for a number ends by 1.
constexpr int players = 2;
// The stick counts as pushed beyond this and as let go again below the lower mark, so a
// stick resting near the threshold does not chatter.
constexpr int stick_pressed = 16384, stick_released = 8192;

std::optional<PadControl> control_of_button(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadControl::up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadControl::down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadControl::left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadControl::right;
    case SDL_CONTROLLER_BUTTON_A: return PadControl::south;
    case SDL_CONTROLLER_BUTTON_START: return PadControl::start;
    case SDL_CONTROLLER_BUTTON_BACK: return PadControl::back;
    default: return std::nullopt;
  }
}

// The enumerators' values are array positions here: up, down, left and right must stay the first
// four, because Pad::stick has entries for those only.
std::size_t index(PadControl c) { return static_cast<std::size_t>(c); }

}  // namespace

// A failed start is only remembered in ready_, so that the destructor quits the subsystem only if
// it was started.
Gamepads::Gamepads() { ready_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }

Gamepads::~Gamepads() {
  for (Pad& p : pads_) SDL_GameControllerClose(p.controller);
  if (ready_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The pointer leads into pads_, so it holds only until the next push_back or erase there.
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
  // Opening a controller that is already open gives the same one with its reference count raised;
  // this close drops the extra reference and the first stays valid.
  if (find(id) != nullptr) {  // told twice
    SDL_GameControllerClose(c);
    return;
  }
  // The lowest free number: if player 0's pad was unplugged while player 1 kept theirs, the next
  // pad becomes player 0.
  int player = 0;
  while (std::any_of(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.player == player; }))
    ++player;
  pads_.push_back({c, id, player, {}, {}, {}});
}

void Gamepads::remove(keyboard::KeyboardLayer& layer, SDL_JoystickID id, std::uint64_t ms) {
  Pad* pad = find(id);
  if (pad == nullptr) return;
  // Clearing the inputs and then updating each control sends a release for whatever was still
  // held; without it those keys would stay down in the layer after the pad is gone.
  pad->button.fill(false);
  pad->stick.fill(false);
  for (std::size_t c = 0; c < control_count; ++c)
    update(layer, *pad, static_cast<PadControl>(c), ms);
  SDL_GameControllerClose(pad->controller);
  pads_.erase(pads_.begin() + (pad - pads_.data()));
}

// Compares what the pad holds now with what the layer was last told, and feeds only a change. With
// D-pad left and stick left both on, letting go of one sends nothing; the second sends the
// release.
void Gamepads::update(keyboard::KeyboardLayer& layer, Pad& pad, PadControl c, std::uint64_t ms) {
  const std::size_t i = index(c);
  const bool held = pad.button[i] || (i < direction_count && pad.stick[i]);
  if (pad.held[i] == held) return;
  pad.held[i] = held;
  if (const auto key = keyboard::gamepad_key(pad.player, c))
    layer.feed({held ? Action::down : Action::up, *key, ms});
}

// One axis of the stick: `minus` is the direction of its negative side, the next its positive.
void Gamepads::stick(keyboard::KeyboardLayer& layer, Pad& pad, PadControl minus, std::int16_t value,
                     std::uint64_t ms) {
  // Relies on the order of the enumerators: down follows up, and right follows left.
  const auto plus = static_cast<PadControl>(index(minus) + 1);
  for (const auto& [c, v] : {std::pair{minus, -int{value}}, std::pair{plus, int{value}}}) {
    bool& pushed = pad.stick[index(c)];
    // The mark depends on the present state: 20000 presses, 10000 then keeps the direction held,
    // and 8000 lets it go. From rest, 10000 presses nothing.
    pushed = v > (pushed ? stick_released : stick_pressed);
    update(layer, pad, c, ms);
  }
}

bool Gamepads::handle(keyboard::KeyboardLayer& layer, const SDL_Event& e, std::uint64_t ms) {
  switch (e.type) {
    // For this event `which` is a device index; in the other controller events it is the instance
    // id that find() looks for.
    case SDL_CONTROLLERDEVICEADDED: add(e.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: remove(layer, e.cdevice.which, ms); return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = find(e.cbutton.which);
      const auto c = control_of_button(e.cbutton.button);
      if (pad == nullptr || !c) return true;
      pad->button[index(*c)] = e.type == SDL_CONTROLLERBUTTONDOWN;
      update(layer, *pad, *c, ms);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* pad = find(e.caxis.which);
      if (pad == nullptr) return true;
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
        stick(layer, *pad, PadControl::left, e.caxis.value, ms);
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        stick(layer, *pad, PadControl::up, e.caxis.value, ms);
      return true;
    }
    default: return false;
  }
}

// Sends no releases, so the layer must forget its keys by itself. A button still down gives
// nothing when it comes up later, since held is already false.
void Gamepads::release_all() {
  for (Pad& p : pads_) {
    p.button.fill(false);
    p.stick.fill(false);
    p.held.fill(false);
  }
}

}  // namespace host::frontends::window
