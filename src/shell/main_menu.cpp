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

// The first four are padded to 22 characters, so their highlight bars are equally wide; the last
// has 11 and gets a shorter bar.
constexpr std::array<std::string_view, entry_count> entries = {
    "Play Ironpitbrawler   ",
    "Read Backround        ",
    "Help on Ironpitbrawler",
    "Credits and more      ",
    "Exit to DOS",
};

// \xE1 is a single byte and takes one cell. The blank after it ends the escape; a hex digit there
// would be read as part of it.
constexpr std::string_view title = "Ironpitbrawler v1.0\xE1 Main Menu";
constexpr std::string_view goodbye = "Thanks for playing Ironpitbrawler, come back soon!!!";
// Must agree with draw_menu, which gets to row 4 by printing the title, the rule and an empty line
// from row 1.
constexpr int first_entry_row = 4;

// Printed over the screen from row 1 without clearing it; the entries take rows 4-8.
void draw_menu(platform::Machine& m, float menu_cursor) {
  platform::locate(m, 1, 1);
  platform::color(m, colour::light_blue, colour::black);
  platform::print_line(m, title);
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
  platform::print_line(m, goodbye);
  platform::end_program(m, 0);
}

// The text screen shows `text` from (row, 1) in one colour pair.
bool shows(const platform::Machine& m, int row, std::string_view text, int fg, int bg) {
  if (m.mode != platform::ScreenMode::text) return false;
  const std::uint8_t attribute = platform::attribute_of(fg, bg);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const platform::Cell& c = m.text.at(row, static_cast<int>(i) + 1);
    // Where char is signed, the title's \xE1 is negative and would not equal the glyph without the
    // cast.
    if (c.glyph != static_cast<std::uint8_t>(text[i]) || c.attribute != attribute) return false;
  }
  return true;
}

}  // namespace

// The title and all five entries must match in text and colour. After one press of 2 the answer is
// false, because row 4 is then white on black.
bool menu_at_first_entry(const platform::Machine& m) {
  if (!shows(m, 1, title, colour::light_blue, colour::black)) return false;
  for (int n = 1; n <= entry_count; ++n) {
    const bool highlit = n == 1;
    if (!shows(m, first_entry_row + n - 1, entries[n - 1], highlit ? colour::black : colour::white,
               highlit ? colour::white : colour::black))
      return false;
  }
  return true;
}

bool said_goodbye(const platform::Machine& m) {
  // The cursor at the start of row 2 shows that the line has been ended, not just its text
  // printed.
  return shows(m, 1, goodbye, colour::white, colour::black) && m.text.cursor_row == 2 &&
         m.text.cursor_col == 1;
}

void main_menu(platform::Machine& m) {
  for (;;) {
    // Reached again after each information page, so the menu returns on a cleared screen with the
    // highlight back on entry 1.
    platform::cls(m);
    float menu_cursor = 1;  // single precision; every value it takes (0-6) is exact
    for (;;) {
      draw_menu(m, menu_cursor);
      const std::string k = platform::capital_key(m.comforts, platform::wait_key(m));
      if (k == "8" || k == "W") menu_cursor -= 1;
      if (k == "2" || k == "S") menu_cursor += 1;
      // Leaving before the wrap below is fine, since Enter moves nothing and the previous key's
      // move has already been wrapped into 1-5.
      if (k == "\r") break;
      // Up from entry 1 gives 0 and becomes 5; down from entry 5 gives 6 and becomes 1.
      if (menu_cursor < 1) menu_cursor = entry_count;
      if (menu_cursor > entry_count) menu_cursor = 1;
    }
    switch (static_cast<int>(menu_cursor)) {
      case 1: return;
      case 2: show_pages(m, PageId::background_1); break;
      case 3: show_pages(m, PageId::help_1); break;
      case 4: show_pages(m, PageId::credits); break;
      // With the cursor held to 1-5 this is entry 5; exit_to_dos does not return, so the loop ends
      // here.
      default: exit_to_dos(m);
    }
  }
}

}  // namespace shell
