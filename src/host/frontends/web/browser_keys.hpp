// Browser keyboard events as the PC's keys: one byte, or NUL + scan code.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The key a keydown brings, from its `key` value (a character or a key name such as
// "ArrowUp"; the keypad gives digits with Num Lock and cursor names without) and
// whether Ctrl or Alt is held. "" for keys of no use (modifiers alone, dead keys).
std::string key_for_browser(std::string_view key, bool ctrl, bool alt);

}  // namespace platform
