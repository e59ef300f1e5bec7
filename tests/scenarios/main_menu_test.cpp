// The main menu: its screen, the moving highlight, what Enter does on each entry, and
// the exit message.
#include <gtest/gtest.h>

#include "support/menu_support.hpp"

using namespace testing_support;

namespace {

TEST(MainMenu, DrawsTitleRuleAndEntriesInTheirColours) {
  MenuRun run = run_menu("");
  ScriptedMachine& s = *run.s;
  ASSERT_FALSE(run.returned);
  EXPECT_EQ(s.row(1), "Ironpitbrawler v1.0\u00DF Main Menu");
  EXPECT_EQ(s.glyph(1, 20), 225);
  EXPECT_EQ(s.row(2), "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");
  EXPECT_EQ(s.row(3), "");
  EXPECT_EQ(s.row(4), "Play Ironpitbrawler");
  EXPECT_EQ(s.row(5), "Read Backround");
  EXPECT_EQ(s.row(6), "Help on Ironpitbrawler");
  EXPECT_EQ(s.row(7), "Credits and more");
  EXPECT_EQ(s.row(8), "Exit to DOS");
  for (int r = 9; r <= 25; ++r) EXPECT_EQ(s.row(r), "") << "row " << r;
  for (int c = 1; c <= 30; ++c) EXPECT_EQ(s.attribute(1, c), 0x09) << "col " << c;
  for (int c = 1; c <= 31; ++c) EXPECT_EQ(s.attribute(2, c), 0x09) << "col " << c;
  // The first four entries are 22 characters long, blanks included, and the
  // highlight covers all of them; the exit entry is 11.
  for (int c = 1; c <= 22; ++c) {
    EXPECT_EQ(s.attribute(4, c), 0x70) << "col " << c;
    for (int r = 5; r <= 7; ++r) EXPECT_EQ(s.attribute(r, c), 0x07) << r << "," << c;
  }
  EXPECT_EQ(s.attribute(4, 23), 0x07);
  for (int c = 1; c <= 11; ++c) EXPECT_EQ(s.attribute(8, c), 0x07) << "col " << c;
}

TEST(MainMenu, HighlightMovesOnExactKeysAndWrapsAround) {
  struct Case {
    const char* keys;
    int entry;
  };
  const Case cases[] = {
      {"", 1},   {"2", 2},  {"S", 2},        {"22", 3},     {"2S2S", 5},   {"22222", 1}, {"8", 5},
      {"W", 5},  {"88", 4}, {"8W8W8", 1},    {"28", 1},     {"82", 1},     {"s", 1},     {"w", 1},
      {"2s", 2}, {"4", 1},  {"6", 1},        {"{esc}", 1},  {"{down}", 1}, {"{up}", 1},  {"2q", 2},
      {"2 ", 2}, {"8x", 5}, {"{code:0}", 1}, {"2{tab}", 2},
  };
  for (const Case& c : cases) {
    MenuRun run = run_menu(c.keys);
    EXPECT_FALSE(run.returned) << c.keys;
    EXPECT_EQ(screen_name(*run.s), "menu") << c.keys;
    EXPECT_EQ(highlighted_entry(*run.s), c.entry) << c.keys;
  }
}

TEST(MainMenu, EnterActsOnTheHighlightedEntry) {
  struct Case {
    const char* keys;
    const char* screen;
  };
  const Case cases[] = {
      {"2{enter}", "background 1"}, {"22{enter}", "help 1"},  {"222{enter}", "credits"},
      {"8W{enter}", "credits"},     {"88{enter}", "credits"}, {"SS{enter}", "help 1"},
  };
  for (const Case& c : cases) {
    MenuRun run = run_menu(c.keys);
    EXPECT_FALSE(run.returned) << c.keys;
    EXPECT_EQ(screen_name(*run.s), c.screen) << c.keys;
  }
}

TEST(MainMenu, PlayReturnsWithTheMenuShowingInWhiteOnBlack) {
  for (const char* keys : {"{enter}", "22222{enter}", "x8W2S{enter}"}) {
    MenuRun run = run_menu(keys);
    ScriptedMachine& s = *run.s;
    ASSERT_TRUE(run.returned) << keys;
    EXPECT_EQ(screen_name(s), "menu") << keys;
    EXPECT_EQ(highlighted_entry(s), 1) << keys;
    EXPECT_EQ(s.m().text.fg, 7) << keys;
    EXPECT_EQ(s.m().text.bg, 0) << keys;
  }
}

TEST(MainMenu, EveryPageReturnsToAFreshMenuOnTheFirstEntry) {
  // The highlight starts again on "Play", so the last Enter plays.
  for (const char* keys : {"2{enter}{esc}{enter}", "22{enter}Q{enter}", "222{enter}x{enter}",
                           "2{enter}2{esc}{enter}", "22{enter}22{esc}{enter}"}) {
    MenuRun run = run_menu(keys);
    ScriptedMachine& s = *run.s;
    ASSERT_TRUE(run.returned) << keys;
    EXPECT_EQ(screen_name(s), "menu") << keys;
    // Cleared before it was drawn: nothing of the page is left below the menu.
    for (int r = 9; r <= 25; ++r) EXPECT_EQ(s.row(r), "") << keys << " row " << r;
    for (int c = 23; c <= 80; ++c) EXPECT_EQ(s.glyph(4, c), ' ') << keys << " col " << c;
  }
}

TEST(MainMenu, ExitShowsTheMessageOnAClearedScreenAndEndsWithCodeZero) {
  // Each script holds keys past the exit, which the exit leaves unread.
  for (const char* keys : {"8{enter}more keys", "2222{enter}x", "22{enter}{esc}W{enter}x"}) {
    MenuRun run = run_menu(keys);
    ScriptedMachine& s = *run.s;
    ASSERT_FALSE(run.returned) << keys;
    EXPECT_EQ(run.exit_code, 0) << keys;
    EXPECT_EQ(s.row(1), "Thanks for playing Ironpitbrawler, come back soon!!!") << keys;
    for (int r = 2; r <= 25; ++r) EXPECT_EQ(s.row(r), "") << keys << " row " << r;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.attribute(r, c), 0x07) << keys << r << "," << c;
    // Ended by the exit itself, not by running out of keys.
    EXPECT_FALSE(s.m().script.done()) << keys;
  }
}

}  // namespace
