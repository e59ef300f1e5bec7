// In-process test harness: a machine driven by a key script through the headless
// front end, and helpers to read its screen.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "frontends/headless/headless.hpp"
#include "host/pictures/screen_dump.hpp"
#include "host/system/data_dirs.hpp"
#include "platform/errors.hpp"
#include "platform/key_script.hpp"
#include "platform/machine.hpp"

namespace testing_support {

struct ScriptedMachine {
  explicit ScriptedMachine(std::string_view script = {}) {
    machine->script = platform::ScriptPlayer(platform::parse_key_script(script));
    machine->frontend = &frontend;
    machine->data_dirs = host::data_search_dirs({});
  }
  host::frontends::headless::HeadlessFrontend frontend;
  std::unique_ptr<platform::Machine> machine = std::make_unique<platform::Machine>();
  platform::Machine& m() { return *machine; }

  // Row as UTF-8 with trailing blanks dropped.
  std::string row(int r) const {
    std::string s = host::text_row(*machine, r);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  std::uint8_t attribute(int r, int c) const { return machine->text.at(r, c).attribute; }
  std::uint8_t glyph(int r, int c) const { return machine->text.at(r, c).glyph; }
};

// Runs f until the script is used up (the program's end); true when it ended so.
template <typename F>
bool runs_until_script_ends(F&& f) {
  try {
    f();
  } catch (const platform::ProgramEnd&) {
    return true;
  }
  return false;
}

}  // namespace testing_support
