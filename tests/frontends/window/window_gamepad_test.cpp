// Game controllers in the window, played with SDL's virtual joysticks: which player each
// pad plays, what its buttons and stick give, held directions repeating, hot-plugging.
#include <gtest/gtest.h>

#include <string>

#include "window_fixture.hpp"

namespace {

using namespace platform;
using window_tests::WindowTest;

struct GamepadTest : WindowTest {
  std::vector<int> attached;  // device indexes

  void SetUp() override {
    // The test's window may not have the focus, and SDL keeps pads from a window without it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    WindowTest::SetUp();
  }

  void TearDown() override {
    window.reset();
    for (auto it = attached.rbegin(); it != attached.rend(); ++it) SDL_JoystickDetachVirtual(*it);
  }
  // Plugs in a pad; returns it opened as a joystick, to set its buttons and axes.
  SDL_Joystick* plug_in() {
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) return nullptr;
    attached.push_back(index);
    return SDL_JoystickOpen(index);
  }
  // Lets the pads' changes through to the window at `ms`.
  std::string keys_at(std::uint64_t ms) {
    window->set_clock(ms);
    SDL_JoystickUpdate();
    return poll_keys();
  }
};

TEST_F(GamepadTest, TwoPadsPlayTheTwoPlayers) {
  SDL_Joystick* one = plug_in();
  SDL_Joystick* two = plug_in();
  ASSERT_NE(one, nullptr) << SDL_GetError();
  ASSERT_NE(two, nullptr) << SDL_GetError();
  EXPECT_EQ(keys_at(0), "");
  ASSERT_EQ(window->gamepads(), 2) << "pads plugged in while the game runs are taken";
  struct Case {
    SDL_Joystick* pad;
    int button;  // or -1 - axis
    Sint16 value;
    std::string key;
  };
  const Case cases[] = {
      {one, SDL_CONTROLLER_BUTTON_DPAD_UP, 1, "w"},
      {one, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1, "a"},
      {one, SDL_CONTROLLER_BUTTON_A, 1, "z"},
      {one, -1 - SDL_CONTROLLER_AXIS_LEFTX, 32767, "d"},
      {one, -1 - SDL_CONTROLLER_AXIS_LEFTY, 32767, "s"},
      {two, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1, "2"},
      {two, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1, "6"},
      {two, SDL_CONTROLLER_BUTTON_A, 1, "1"},
      {two, -1 - SDL_CONTROLLER_AXIS_LEFTY, -32768, "8"},
      {two, -1 - SDL_CONTROLLER_AXIS_LEFTX, -32768, "4"},
      {two, SDL_CONTROLLER_BUTTON_START, 1, "{enter}"},
      {one, SDL_CONTROLLER_BUTTON_BACK, 1, "{esc}"},
      {one, -1 - SDL_CONTROLLER_AXIS_LEFTX, 8000, ""},  // a stick barely moved gives nothing
  };
  for (const Case& c : cases) {
    const auto set = [&](Sint16 v) {
      if (c.button >= 0)
        SDL_JoystickSetVirtualButton(c.pad, c.button, static_cast<Uint8>(v));
      else
        SDL_JoystickSetVirtualAxis(c.pad, -1 - c.button, v);
    };
    set(c.value);
    EXPECT_EQ(keys_at(0), c.key) << c.key;
    set(0);
    EXPECT_EQ(keys_at(0), "");
  }
}

TEST_F(GamepadTest, AHeldDirectionRepeatsLikeAKeyAndStopsAtItsRelease) {
  SDL_Joystick* pad = plug_in();
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  keys_at(0);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
  std::string held;
  for (std::uint64_t t = 0; t <= 2000; t += 50) held += keys_at(t);
  EXPECT_GE(held.size(), 16u) << held;  // the press, then 10.9 a second after 500 ms
  EXPECT_LE(held.size(), 18u) << held;
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0);
  std::string after;
  for (std::uint64_t t = 2050; t <= 3000; t += 50) after += keys_at(t);
  EXPECT_EQ(after, "");
}

// The D-pad and the stick give the one key: it is held while either holds it.
TEST_F(GamepadTest, TheStickAndTheDpadHoldTheOneKeyTogether) {
  SDL_Joystick* pad = plug_in();
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  keys_at(0);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
  EXPECT_EQ(keys_at(0), "d");
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  EXPECT_EQ(keys_at(100), "") << "already held";
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
  std::string held;
  for (std::uint64_t t = 200; t <= 1000; t += 50) held += keys_at(t);
  EXPECT_GE(held.size(), 4u) << "the D-pad still holds it: " << held;
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0);
  std::string after;
  for (std::uint64_t t = 1050; t <= 2000; t += 50) after += keys_at(t);
  EXPECT_EQ(after, "");
}

TEST_F(GamepadTest, AnUnpluggedPadsPlayerGoesToTheNextPad) {
  ASSERT_NE(plug_in(), nullptr) << SDL_GetError();
  ASSERT_NE(plug_in(), nullptr) << SDL_GetError();
  keys_at(0);
  SDL_JoystickDetachVirtual(attached.front());
  attached.erase(attached.begin());
  keys_at(0);
  ASSERT_EQ(window->gamepads(), 1);
  SDL_Joystick* third = plug_in();
  ASSERT_NE(third, nullptr) << SDL_GetError();
  keys_at(0);
  SDL_JoystickSetVirtualButton(third, SDL_CONTROLLER_BUTTON_A, 1);
  EXPECT_EQ(keys_at(0), "z") << "the new pad plays player one";
}

}  // namespace
