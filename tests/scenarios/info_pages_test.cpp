// The background, help and credits pages: their fixed lines and colours, the layout of
// their paragraphs, and the keys that turn the pages or lead back to the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/menu_support.hpp"

using namespace testing_support;

namespace {

// Drives the main menu with key scripts and inspects the screen that each run leaves behind. The
// scripts open with one of the three prefixes here, which step down one, two or three menu entries
// and press Enter, and keys appends what is typed on the page itself. Each case gets a fresh
// run_menu, so no case depends on the page another one left. The tests look in turn at navigation,
// fixed lines, paragraph layout and the terms the help text must contain.
constexpr const char* background = "2{enter}";
constexpr const char* help = "22{enter}";
constexpr const char* credits = "222{enter}";

std::string keys(const char* first, const char* more) { return std::string(first) + more; }

TEST(InfoPages, KeysTurnThePagesOrLeadBackToTheMenu) {
  struct Case {
    std::string keys;
    const char* screen;
  };
  const Case cases[] = {
      // Background: "2" and "8" turn, only Escape leaves; "Q" does nothing here.
      {keys(background, ""), "background 1"},
      {keys(background, "2"), "background 2"},
      {keys(background, "28"), "background 1"},
      {keys(background, "8"), "background 1"},
      {keys(background, "22"), "background 2"},
      {keys(background, "QqSsW"), "background 1"},
      {keys(background, "2QqSW"), "background 2"},
      {keys(background, "{esc}"), "menu"},
      {keys(background, "2{esc}"), "menu"},
      {keys(background, "{enter}x{up}"), "background 1"},
      // Help: "S" turns only the first page; "Q" and Escape leave; "q" does not.
      {keys(help, ""), "help 1"},
      {keys(help, "2"), "help 2"},
      {keys(help, "S"), "help 2"},
      {keys(help, "s"), "help 1"},
      {keys(help, "8q{down}W"), "help 1"},
      {keys(help, "Q"), "menu"},
      {keys(help, "{esc}"), "menu"},
      {keys(help, "2S"), "help 2"},
      {keys(help, "2Wsq"), "help 2"},
      {keys(help, "28"), "help 1"},
      {keys(help, "22"), "help 3"},
      {keys(help, "2Q"), "menu"},
      {keys(help, "2{esc}"), "menu"},
      {keys(help, "222S2q"), "help 3"},
      {keys(help, "228"), "help 2"},
      {keys(help, "2288"), "help 1"},
      {keys(help, "22Q"), "menu"},
      {keys(help, "22{esc}"), "menu"},
      // Credits: any key at all leaves.
      {keys(credits, ""), "credits"},
      {keys(credits, "x"), "menu"},
      {keys(credits, "{esc}"), "menu"},
      {keys(credits, "{f1}"), "menu"},
      {keys(credits, "{enter}"), "menu"},
  };
  for (const Case& c : cases) {
    MenuRun run = run_menu(c.keys);
    // The script must run out while the menu code is still going: leaving a page leads back to the
    // menu, not out of it.
    ASSERT_FALSE(run.returned) << c.keys;
    EXPECT_EQ(screen_name(*run.s), c.screen) << c.keys;
    if (std::string(c.screen) == "menu") {
      // Back in the menu the highlight is on the first entry, not on the entry whose page was just
      // left.
      EXPECT_EQ(highlighted_entry(*run.s), 1) << c.keys;
    }
  }
}

// Fixed rows: exact text (trailing blanks dropped) and the colour of every printed cell.
TEST(InfoPages, FixedLinesHaveTheirTextAndColours) {
  struct Case {
    std::string keys;
    int row;
    std::string text;
    // A PC text attribute, background in the high half and foreground in the low: 0x0B is bright
    // cyan on black.
    int attribute;
    // Needed apart from the text, because row drops trailing blanks: the title on the second
    // background page has 24 + 27 = 51 columns of text but 76 coloured cells, so the 25 blanks at
    // its end are checked by colour alone.
    int length;  // cells printed, blanks included
  };
  const std::string bg2 = keys(background, "2");
  const std::string help2 = keys(help, "2");
  const std::string help3 = keys(help, "22");
  const Case cases[] = {
      {background, 1, "Ironpitbrawler Backround", 0x09, 24},
      {background, 2, "-=-=-=-=-=-=-=-=-=-=-=-=-", 0x09, 25},
      {background, 19, "<2> - Page 2     <ESC> - Main Menu", 0x09, 34},
      {bg2, 10, std::string(24, ' ') + "I R O N P I T B R A W L E R", 0x04, 76},
      {bg2, 11, std::string(24, ' ') + "-=-=-=-=-=-=-=-=-=-=-=-=-=-", 0x09, 76},
      {bg2, 13, "<8> - Page 1     <ESC> - Main Menu", 0x09, 34},
      {help, 1, "Ironpitbrawler Help Page One", 0x09, 28},
      {help, 2, "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-", 0x09, 29},
      {help, 4, "Moving", 0x0F, 6},
      {help, 9, "Attacking", 0x0F, 9},
      {help, 14, "Healing Potions", 0x0F, 15},
      {help, 19, "Teleport Wands", 0x0F, 14},
      {help, 23, "<2> - Down   <ESC> - Main Menu", 0x0B, 30},
      {help2, 1, "Ironpitbrawler Help Page Two", 0x09, 28},
      {help2, 2, "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-", 0x09, 29},
      {help2, 4, "Trap Detectors", 0x0F, 14},
      {help2, 10, "Character stats:", 0x09, 16},
      {help2, 14, "Strength", 0x0F, 8},
      {help2, 19, "Dexterity", 0x0F, 9},
      {help2, 23, "<8> - Up   <2> - Down   <ESC> - End", 0x0B, 35},
      {help3, 1, "Ironpitbrawler Help Page Three", 0x09, 30},
      {help3, 2, "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-", 0x09, 31},
      {help3, 4, "Hit Points", 0x0F, 10},
      {help3, 10, "Item Shop", 0x0F, 9},
      {help3, 17, "<8> - Up   <ESC> - End", 0x0B, 22},
  };
  for (const Case& c : cases) {
    MenuRun run = run_menu(c.keys);
    const ScriptedMachine& s = *run.s;
    EXPECT_EQ(s.row(c.row), c.text) << c.keys << " row " << c.row;
    for (int col = 1; col <= c.length; ++col)
      EXPECT_EQ(s.attribute(c.row, col), c.attribute) << c.keys << " " << c.row << "," << col;
  }
}

TEST(InfoPages, CreditsAddressBlockAndBlankRow) {
  MenuRun run = run_menu(credits);
  const ScriptedMachine& s = *run.s;
  ASSERT_EQ(screen_name(s), "credits");
  // Cleared in the menu's 7 on 0, so the printed cells show where each row ends.
  for (int r = 14; r <= 16; ++r) {
    for (int c = 1; c <= 24; ++c) EXPECT_EQ(s.glyph(r, c), ' ') << r << "," << c;
    EXPECT_NE(s.glyph(r, 25), ' ') << "row " << r;
    // Fifty cells in 0x0F, leading blanks included; column 51 still having 0x07 shows that the row
    // was printed no further.
    for (int c = 1; c <= 50; ++c) EXPECT_EQ(s.attribute(r, c), 0x0F) << r << "," << c;
    EXPECT_EQ(s.attribute(r, 51), 0x07) << "row " << r;
  }
  // This row looks empty but was printed: its 50 blanks are told from cleared cells only by their
  // 0x09.
  EXPECT_EQ(s.row(17), "");
  for (int c = 1; c <= 50; ++c) EXPECT_EQ(s.attribute(17, c), 0x09) << "col " << c;
  EXPECT_EQ(s.attribute(17, 51), 0x07);
  EXPECT_NE(s.row(14).find("Ironpitbrawler developers"), std::string::npos);
}

// The prose: each paragraph fills exactly its rows, its first line indented as given
// and the others not, and nothing wraps past column 80 (which would push every later
// row down and leave the cursor lower).
TEST(InfoPages, ParagraphsFillTheirRowsWithinEightyColumns) {
  struct Paragraph {
    int first_row;
    int lines;
    int indent;
  };
  struct Case {
    std::string keys;
    std::vector<Paragraph> paragraphs;
    std::vector<int> empty_rows;
    int attribute;  // of the paragraph text
    int last_row;   // the page's last row; the cursor ends on the row below it
  };
  // The first case reads: text on rows 4 to 9, row 10 empty, text on 11 to 17, row 18 empty, the
  // key line on 19 and the cursor on 20. Headings and key lines are in neither list; the
  // fixed-line test holds them.
  const Case cases[] = {
      {background, {{4, 6, 5}, {11, 7, 5}}, {3, 10, 18}, 0x09, 19},
      {keys(background, "2"), {{1, 8, 5}}, {9, 12}, 0x09, 13},
      {help, {{5, 3, 9}, {10, 3, 9}, {15, 3, 9}, {20, 3, 9}}, {3, 8, 13, 18}, 0x0B, 23},
      {keys(help, "2"), {{5, 4, 9}, {11, 3, 9}, {15, 3, 9}, {20, 3, 9}}, {3, 9, 18}, 0x0B, 23},
      {keys(help, "22"), {{5, 4, 9}, {11, 5, 9}}, {3, 9, 16}, 0x0B, 17},
      {credits,
       {{1, 2, 0}, {4, 2, 0}, {7, 2, 0}, {11, 2, 0}, {18, 2, 4}, {21, 1, 4}},
       {3, 6, 9, 10, 13, 17, 20},
       0x09,
       21},
  };
  for (const Case& c : cases) {
    MenuRun run = run_menu(c.keys);
    const ScriptedMachine& s = *run.s;
    for (const Paragraph& p : c.paragraphs) {
      for (int i = 0; i < p.lines; ++i) {
        const int r = p.first_row + i;
        const std::string line = s.row(r);
        const int indent = i == 0 ? p.indent : 0;
        // Trailing blanks are already dropped, so a length above the indent means there is text
        // after it; a blank row ends the test here.
        ASSERT_GT(line.size(), static_cast<std::size_t>(indent)) << c.keys << " row " << r;
        EXPECT_EQ(line.find_first_not_of(' '), static_cast<std::size_t>(indent))
            << c.keys << " row " << r;
        // Columns count from 1, so indent + 1 is the first letter: column 6 for an indent of 5.
        // Only that one cell of the row is tested for colour.
        EXPECT_EQ(s.attribute(r, indent + 1), c.attribute) << c.keys << " row " << r;
      }
    }
    for (int r : c.empty_rows) EXPECT_EQ(s.row(r), "") << c.keys << " row " << r;
    for (int r = c.last_row + 1; r <= 25; ++r) EXPECT_EQ(s.row(r), "") << c.keys << " row " << r;
    EXPECT_EQ(s.machine->text.cursor_row, c.last_row + 1) << c.keys;
  }
}

TEST(InfoPages, HelpNamesTheShopPricesAndTheMatchKeys) {
  auto page_text = [](const std::string& k) {
    MenuRun run = run_menu(k);
    std::string text;
    // The line break keeps words apart at row ends. It also means that a term split over two rows
    // is not found, so rewrapping the prose can fail this test.
    for (int r = 1; r <= 25; ++r) text += run.s->row(r) + "\n";
    return text;
  };
  const std::string help1 = page_text(help);
  const std::string help2 = page_text(keys(help, "2"));
  const std::string help3 = page_text(keys(help, "22"));
  // These are the prices the shop tests charge: 1000 for a potion, 750 for a wand, and on the
  // later pages 500 for a detector and 2000 and 3500 for the passes. A price changed in the shop
  // has to change in the prose and here too.
  for (const char* word : {"1000cr", "750cr", "Z", "Num Lock", "MISSED!!!"})
    EXPECT_NE(help1.find(word), std::string::npos) << word;
  EXPECT_NE(help2.find("500cr"), std::string::npos);
  for (const char* word : {"2000cr", "3500cr"})
    EXPECT_NE(help3.find(word), std::string::npos) << word;
}

}  // namespace
