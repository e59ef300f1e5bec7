// Shared by the main menu and page tests: run the menu on a key script and tell which
// screen it stopped on.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "shell/main_menu.hpp"
#include "support/harness.hpp"

namespace testing_support {

struct MenuRun {
  std::unique_ptr<ScriptedMachine> s;
  bool returned = false;  // main_menu returned (play); else the program ended
  int exit_code = -1;     // when it ended
};

inline MenuRun run_menu(std::string_view script) {
  MenuRun run{std::make_unique<ScriptedMachine>(script)};
  try {
    shell::main_menu(run.s->m());
    run.returned = true;
  } catch (const platform::ProgramEnd& end) {
    run.exit_code = end.exit_code;
  }
  return run;
}

// The highlighted menu entry (1-5) by the black-on-white attribute of its first
// cell; 0 when none or more than one is highlighted.
inline int highlighted_entry(const ScriptedMachine& s) {
  int found = 0;
  for (int n = 1; n <= 5; ++n) {
    if (s.attribute(3 + n, 1) != 0x70) continue;
    if (found != 0) return 0;
    found = n;
  }
  return found;
}

// Which screen is showing, told by its fixed lines.
inline std::string screen_name(const ScriptedMachine& s) {
  if (s.row(1) == "Ironpitbrawler v1.0\u00DF Main Menu") return "menu";
  if (s.row(1) == "Ironpitbrawler Backround") return "background 1";
  if (s.row(13) == "<8> - Page 1     <ESC> - Main Menu") return "background 2";
  if (s.row(1) == "Ironpitbrawler Help Page One") return "help 1";
  if (s.row(1) == "Ironpitbrawler Help Page Two") return "help 2";
  if (s.row(1) == "Ironpitbrawler Help Page Three") return "help 3";
  if (s.attribute(14, 1) == 0x0F && s.attribute(14, 50) == 0x0F) return "credits";
  if (s.row(1) == "Thanks for playing Ironpitbrawler, come back soon!!!") return "exit";
  return "unknown";
}

}  // namespace testing_support
