// The stat point dialogue: answer sequences, refusals, the early end and the screen
// it prints downwards over whatever was there.
#include <gtest/gtest.h>

#include "characters/stat_allocation.hpp"
#include "shell/game_flow.hpp"
#include "support/harness.hpp"

using namespace match;
using testing_support::ScriptedMachine;

namespace {

// A screen full of '#', so that every blank the dialogue writes shows.
void fill_with_junk(platform::Machine& m) {
  for (auto& cell : m.text.cells) cell = platform::Cell{'#', 0x07};
}

// A row as it must read over the junk: the text, then the junk it did not reach.
std::string over_junk(const std::string& text) { return text + std::string(80 - text.size(), '#'); }

struct Dialogue {
  explicit Dialogue(std::string_view script, i16 start_points = 2)
      : s(script), points(start_points) {
    shell::set_start_values(g);
    g.player(1).name = "George";
    g.player(1).fg = 14;
    g.player(1).bg = 1;
    g.player(1).hit_points = 7;  // hurt in a match: the summary shows the maximum
    fill_with_junk(s.m());
    platform::color(s.m(), 4, 2);
    platform::locate(s.m(), 6, 1);
  }
  // True when the dialogue returned before the script was used up.
  bool run() {
    return !testing_support::runs_until_script_ends(
        [&] { characters::allocate_points(s.m(), g, 1, points); });
  }
  ScriptedMachine s;
  GameState g;
  i16 points;
  Player& one() { return g.player(1); }
};

}  // namespace

TEST(StatAllocation, OneZeroOneSpendsBothPointsOnTheExactScreen) {
  Dialogue d("1{enter}0{enter}1{enter}");
  ASSERT_TRUE(d.run());
  EXPECT_EQ(d.one().strength, 19);
  EXPECT_EQ(d.one().dexterity, 18);
  EXPECT_EQ(d.one().max_hit_points, 55);
  EXPECT_EQ(d.one().hit_points, 55);
  EXPECT_EQ(d.points, 0);

  // The empty line only moves the cursor; the trailing blanks cover the old lines.
  EXPECT_EQ(d.s.row(6), std::string(80, '#'));
  EXPECT_EQ(d.s.row(7),
            over_junk("George you have 2 point(s) to put where you wish." + std::string(17, ' ')));
  EXPECT_EQ(d.s.row(8), over_junk("One point = 5 points for Hit Points." + std::string(42, ' ')));
  EXPECT_EQ(d.s.row(9), over_junk("Strength: 18 " + std::string(57, ' ')));
  EXPECT_EQ(d.s.row(10), over_junk("Dexterity: 18 " + std::string(56, ' ')));
  EXPECT_EQ(d.s.row(11), over_junk("Hit points: 50 " + std::string(55, ' ')));
  EXPECT_EQ(d.s.row(12), over_junk("How many to add to strength:? 1"));
  EXPECT_EQ(d.s.row(13), over_junk("How many to add to dexterity:? 0"));
  EXPECT_EQ(d.s.row(14), over_junk("How many to add to Hit Points:? 1"));
  EXPECT_EQ(d.s.row(15), std::string(80, '#'));

  // The name in the player's own colours, everything else 15 on 0.
  EXPECT_EQ(d.s.attribute(7, 1), 0x1E);
  EXPECT_EQ(d.s.attribute(7, 6), 0x1E);
  EXPECT_EQ(d.s.attribute(7, 7), 0x0F);
  EXPECT_EQ(d.s.attribute(7, 66), 0x0F);
  EXPECT_EQ(d.s.attribute(11, 70), 0x0F);
  EXPECT_EQ(d.s.attribute(12, 31), 0x0F);
  EXPECT_EQ(d.s.m().text.cursor_row, 15);
  EXPECT_EQ(d.s.m().text.cursor_col, 1);
  EXPECT_EQ(d.s.m().text.fg, 15);
  EXPECT_EQ(d.s.m().text.bg, 0);
}

TEST(StatAllocation, AnswerSequences) {
  struct Case {
    const char* script;
    int strength, dexterity, max_hit_points, points_left;
    int end_row;  // the cursor's row on return
  };
  const Case cases[] = {
      // All at once into strength: the other questions are not asked.
      {"2{enter}", 20, 18, 50, 0, 13},
      // 0, 0, 1 leaves a point; the hit-point answer above 0 means a second pass.
      {"0{enter}0{enter}1{enter}1{enter}", 19, 18, 55, 0, 22},
      // 0, 0, 0 ends at once with both points lost.
      {"0{enter}0{enter}0{enter}", 18, 18, 50, 2, 15},
      // Empty answers count as 0.
      {"{enter}{enter}{enter}", 18, 18, 50, 2, 15},
      // Too many is asked again, on the next line and without a message.
      {"3{enter}3{enter}2{enter}", 20, 18, 50, 0, 15},
      // A negative answer lowers the stat and gives the points back.
      {"-1{enter}3{enter}", 17, 21, 50, 0, 14},
      // A negative hit-point answer leaves the maximum and ends the dialogue.
      {"0{enter}0{enter}-2{enter}", 18, 18, 50, 4, 15},
      // A fraction goes to the nearest whole number, halves to even.
      {"0.5{enter}1.5{enter}", 18, 20, 50, 0, 14},
  };
  for (const Case& c : cases) {
    Dialogue d(c.script);
    ASSERT_TRUE(d.run()) << c.script;
    EXPECT_EQ(d.one().strength, c.strength) << c.script;
    EXPECT_EQ(d.one().dexterity, c.dexterity) << c.script;
    EXPECT_EQ(d.one().max_hit_points, c.max_hit_points) << c.script;
    EXPECT_EQ(d.one().hit_points, c.max_hit_points) << c.script;
    EXPECT_EQ(d.points, c.points_left) << c.script;
    EXPECT_EQ(d.s.m().text.cursor_row, c.end_row) << c.script;
  }
}

TEST(StatAllocation, ASecondPassShowsThePointLeftAndTheNewMaximum) {
  Dialogue d("0{enter}0{enter}1{enter}0{enter}0{enter}0{enter}");
  ASSERT_TRUE(d.run());
  EXPECT_EQ(d.s.row(15), std::string(80, '#'));
  EXPECT_EQ(d.s.row(16),
            over_junk("George you have 1 point(s) to put where you wish." + std::string(17, ' ')));
  EXPECT_EQ(d.s.row(20), over_junk("Hit points: 55 " + std::string(55, ' ')));
  EXPECT_EQ(d.s.row(21), over_junk("How many to add to strength:? 0"));
  EXPECT_EQ(d.s.row(23), over_junk("How many to add to Hit Points:? 0"));
  EXPECT_EQ(d.points, 1);
  EXPECT_EQ(d.one().hit_points, 55);
}

TEST(StatAllocation, ARefusedAnswerIsAskedAgainOnTheNextLine) {
  Dialogue d("3{enter}2{enter}");
  ASSERT_TRUE(d.run());
  EXPECT_EQ(d.s.row(12), over_junk("How many to add to strength:? 3"));
  EXPECT_EQ(d.s.row(13), over_junk("How many to add to strength:? 2"));
  EXPECT_EQ(d.s.row(14), std::string(80, '#'));
}

TEST(StatAllocation, ZeroPointsPrintNothingAndStillHeal) {
  Dialogue d("", 0);
  ASSERT_TRUE(d.run());
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(d.s.row(r), std::string(80, '#')) << r;
  EXPECT_EQ(d.s.m().text.cursor_row, 6);
  EXPECT_EQ(d.s.m().text.cursor_col, 1);
  EXPECT_EQ(d.s.m().text.fg, 15);
  EXPECT_EQ(d.s.m().text.bg, 0);
  EXPECT_EQ(d.one().hit_points, 50);
}

TEST(StatAllocation, TheDialogueScrollsAtTheBottomOfTheScreen) {
  Dialogue d("0{enter}0{enter}0{enter}");
  platform::locate(d.s.m(), 22, 1);
  ASSERT_TRUE(d.run());
  // Nine lines from row 22: the summary's name line has scrolled up to row 17.
  EXPECT_EQ(d.s.row(17).substr(0, 16), "George you have ");
  EXPECT_EQ(d.s.row(24).substr(0, 31), "How many to add to Hit Points:?");
  EXPECT_EQ(d.s.m().text.cursor_row, 25);
}

TEST(StatAllocation, StatsStopAtTheSixteenBitBounds) {
  Dialogue up("1{enter}0{enter}1{enter}");
  up.one().strength = 32767;
  up.one().max_hit_points = 32765;
  ASSERT_TRUE(up.run());
  EXPECT_EQ(up.one().strength, 32767);
  EXPECT_EQ(up.one().max_hit_points, 32767);
  EXPECT_EQ(up.one().hit_points, 32767);

  // The most negative answer: the stat falls by it, the points left stop at the top.
  Dialogue down("-32768{enter}-32768{enter}0{enter}");
  down.one().strength = 18;
  down.one().dexterity = -5;
  ASSERT_TRUE(down.run());
  EXPECT_EQ(down.one().strength, 18 - 32768);
  EXPECT_EQ(down.one().dexterity, -32768);
  EXPECT_EQ(down.points, 32767);
  EXPECT_EQ(down.one().max_hit_points, 50);
}
