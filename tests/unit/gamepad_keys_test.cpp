// Gamepads as the players' keys: what each control of the two pads types, and a held
// direction repeating through the keyboard layer like a held key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/keyboard/gamepad_keys.hpp"
#include "host/keyboard/keyboard_layer.hpp"

namespace {

using namespace host::keyboard;

std::string typed(int pad, PadControl c) {
  const std::optional<HostKey> k = gamepad_key(pad, c);
  return k ? std::string(pc_key_for(*k).key().view()) : "none";
}

TEST(GamepadKeys, EachControlTypesItsPlayersKey) {
  struct Case {
    int pad;
    PadControl control;
    std::string key;
  };
  const Case cases[] = {
      {0, PadControl::up, "w"},        {0, PadControl::down, "s"},    {0, PadControl::left, "a"},
      {0, PadControl::right, "d"},     {0, PadControl::south, "z"},   {0, PadControl::start, "\r"},
      {0, PadControl::back, "\x1b"},   {1, PadControl::up, "8"},      {1, PadControl::down, "2"},
      {1, PadControl::left, "4"},      {1, PadControl::right, "6"},   {1, PadControl::south, "1"},
      {1, PadControl::start, "\r"},    {1, PadControl::back, "\x1b"}, {2, PadControl::up, "none"},
      {-1, PadControl::start, "none"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(typed(c.pad, c.control), c.key)
        << "pad " << c.pad << " control " << static_cast<int>(c.control);
}

// Player two's directions are the keypad's keys with Num Lock on: no Num Lock notice,
// and a key map that moves the cursor keys (the laptop's) leaves them alone.
TEST(GamepadKeys, PlayerTwoIsTheKeypadWithNumLock) {
  const KeyMap laptop(std::vector<KeyMap::Entry>{{.place = place::arrow_up, .key = {'8', 72}}});
  KeyboardLayer layer(RepeatMode::pc, laptop, true);
  layer.feed({Action::down, *gamepad_key(1, PadControl::up), 0});
  layer.feed({Action::up, *gamepad_key(1, PadControl::up), 10});
  platform::Keyboard buffer;
  layer.deliver(20, buffer);
  EXPECT_EQ(buffer.count, 1);
  EXPECT_FALSE(layer.keypad_without_num_lock());
}

TEST(GamepadKeys, AHeldDirectionRepeatsAtThePcRateAndStopsWhenLetGo) {
  KeyboardLayer layer(RepeatMode::pc, KeyMap{}, true);
  const HostKey right = *gamepad_key(0, PadControl::right);
  platform::Keyboard buffer;
  int typed = 0;
  layer.feed({Action::down, right, 0});
  for (std::uint64_t ms = 0; ms <= 2000; ms += 50) {
    if (ms == 1000) layer.feed({Action::up, right, 1000});
    layer.deliver(ms, buffer);
    for (platform::Key k; buffer.pop(k);) ++typed;
  }
  // The press, then 10.9 a second from 500 ms until the release at 1000 ms.
  EXPECT_EQ(typed, 1 + 6);
}

}  // namespace
