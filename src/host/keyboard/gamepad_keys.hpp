// Gamepads as keys on the one keyboard: the first pad plays player one (W A S D, Z), the
// second player two (the keypad's 8 2 4 6, 1); Start is Enter, Back is Escape on both.
#pragma once

#include <optional>

#include "host/keyboard/host_keys.hpp"

namespace host::keyboard {

// The controls that give keys: the stick and the D-pad both give the four directions.
enum class PadControl { up, down, left, right, south, start, back };

// The host key a control of pad `pad` (0 the first) stands for, fed to the keyboard
// layer as pressed and released so that a held direction repeats like a held key; none
// for pads past the second.
std::optional<HostKey> gamepad_key(int pad, PadControl control);

}  // namespace host::keyboard
