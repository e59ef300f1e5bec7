// The main menu: five entries under a moving highlight; play returns to the caller,
// the middle three open the information pages, the last ends the program.
#include "shell/main_menu.hpp"

#include <array>
#include <string>
#include <string_view>

#include "platform/colours.hpp"
#include "shell/info_pages.hpp"

namespace shell {

namespace {

namespace colour = platform::colour;

constexpr int entry_count = 5;

constexpr std::array<std::string_view, entry_count> entries = {
    "Play Ironpitbrawler   ",
    "Read Backround        ",
    "Help on Ironpitbrawler",
    "Credits and more      ",
    "Exit to DOS",
};

// Printed over the screen from row 1 without clearing it; the entries take rows 4-8.
void draw_menu(platform::Machine& m, float menu_cursor) {
  platform::locate(m, 1, 1);
  platform::color(m, colour::light_blue, colour::black);
  platform::print_line(m, "Ironpitbrawler v1.0\xE1 Main Menu");
  platform::print_line(m, "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");
  platform::print_line(m);
  for (int n = 1; n <= entry_count; ++n) {
    if (static_cast<float>(n) == menu_cursor) {
      platform::color(m, colour::black, colour::white);
    } else {
      platform::color(m, colour::white, colour::black);
    }
    platform::print_line(m, entries[n - 1]);
  }
}

[[noreturn]] void exit_to_dos(platform::Machine& m) {
  platform::color(m, colour::white, colour::black);
  platform::cls(m);
  platform::print_line(m, "Thanks for playing Ironpitbrawler, come back soon!!!");
  platform::end_program(m, 0);
}

}  // namespace

void main_menu(platform::Machine& m) {
  for (;;) {
    platform::cls(m);
    float menu_cursor = 1;  // single precision; every value it takes (0-6) is exact
    for (;;) {
      draw_menu(m, menu_cursor);
      const std::string k = platform::wait_key(m);
      if (k == "8" || k == "W") menu_cursor -= 1;
      if (k == "2" || k == "S") menu_cursor += 1;
      if (k == "\r") break;
      if (menu_cursor < 1) menu_cursor = entry_count;
      if (menu_cursor > entry_count) menu_cursor = 1;
    }
    switch (static_cast<int>(menu_cursor)) {
      case 1: return;
      case 2: show_pages(m, PageId::background_1); break;
      case 3: show_pages(m, PageId::help_1); break;
      case 4: show_pages(m, PageId::credits); break;
      default: exit_to_dos(m);
    }
  }
}

}  // namespace shell
