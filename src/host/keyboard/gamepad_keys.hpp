// Gamepads as keys on the one keyboard: the first pad plays player one (W A S D, Z), the
// second player two (the keypad's 8 2 4 6, 1); Start is Enter, Back is Escape on both.
#pragma once

#include <cstddef>
#include <optional>

#include "host/keyboard/host_keys.hpp"

namespace host::keyboard {

// The controls that give keys: the stick and the D-pad both give the four directions.
// The page numbers them in this order.
enum class PadControl { up, down, left, right, south, start, back };
constexpr std::size_t pad_control_count = 7;

// The host key a control of pad `pad` (0 the first) stands for, fed to the keyboard
// layer as pressed and released so that a held direction repeats like a held key; none
// for pads past the second. A front end that reads the stick and the D-pad apart holds
// a direction while either holds it: both give the one key.
std::optional<HostKey> gamepad_key(int pad, PadControl control);

}  // namespace host::keyboard
