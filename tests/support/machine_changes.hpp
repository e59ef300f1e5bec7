// Changes to a blank machine that every check of what a replay must reproduce has to
// notice: a table the checks' tests share.
#pragma once

#include "platform/machine.hpp"

namespace testing_support {

struct MachineChange {
  const char* change;
  void (*apply)(platform::Machine&);
};

inline constexpr MachineChange machine_changes[] = {
    {"a draw", [](platform::Machine& m) { platform::rnd(m); }},
    {"a glyph", [](platform::Machine& m) { m.text.at(25, 80).glyph = 'x'; }},
    {"an attribute", [](platform::Machine& m) { m.text.at(1, 1).attribute = 0x17; }},
    {"the cursor's row", [](platform::Machine& m) { platform::locate(m, 2, 1); }},
    {"graphics mode", [](platform::Machine& m) { m.mode = platform::ScreenMode::graphics; }},
};

}  // namespace testing_support
