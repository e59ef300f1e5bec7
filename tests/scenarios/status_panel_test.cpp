// The status panel: its rows and colours, hit-point colours, rank titles and the
// win-percentage format.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

#include "match/status_panel.hpp"
#include "support/harness.hpp"
#include "support/match_fixtures.hpp"

using namespace match;
using namespace testing_support;
using testing_support::ScriptedMachine;

namespace {

// The cp437 text of a row from a column, trailing blanks dropped.
std::string from(const ScriptedMachine& s, int row, int col) {
  // Reads through column 80: 36 cells from column 45, but 76 from column 5. A read from column 5
  // therefore takes in player two's half as well, which is why player one's rows are cut to a
  // fixed length before they are compared.
  std::string t = cells(*s.machine, row, col, 81 - col);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

}  // namespace

TEST(HitPointColour, Table) {
  // The steps are fixed numbers, not shares of the maximum: 35 of 80 is under half and still gives
  // 12, while 25 of 25 is full and still gives 4. The changes fall between 30 and 29 and between
  // 15 and 14. Colour 20 is 4 with blinking added.
  const struct {
    int hit_points, max_hit_points, colour;
  } cases[] = {{50, 50, 10}, {49, 50, 12}, {35, 80, 12}, {30, 50, 12}, {29, 50, 4},
               {25, 25, 4},  {15, 50, 4},  {14, 50, 20}, {0, 50, 20},  {-3, 50, 20}};
  for (const auto& c : cases) {
    GameState g = fresh_state();
    g.player(2).hit_points = static_cast<i16>(c.hit_points);
    g.player(2).max_hit_points = static_cast<i16>(c.max_hit_points);
    EXPECT_EQ(hit_point_colour(g, 2), c.colour) << c.hit_points << "/" << c.max_hit_points;
    // Player one is left as the fixture made him, so a colour taken from the wrong player shows up
    // here.
    EXPECT_EQ(hit_point_colour(g, 1), 10);
  }
}

TEST(RankTitles, Table) {
  // The pairs sit on both sides of each step: 5, 10, 20 and 50 wins. From 75 on the title depends
  // on the other player too: 80 to 76 makes a King and a Prince, 75 to 60 leaves the loser a
  // Knight, and 75 to 75 leaves both Knights. Each title ends in a blank, which parts it from the
  // name.
  const struct {
    int wins_one, wins_two;
    const char* title_one;
    const char* title_two;
  } cases[] = {
      {0, 0, "Peasant ", "Peasant "},        {4, 5, "Peasant ", "Page "},
      {9, 10, "Page ", "Squire "},           {19, 20, "Squire ", "Master Squire "},
      {49, 50, "Master Squire ", "Knight "}, {74, 60, "Knight ", "Knight "},
      {75, 60, "King ", "Knight "},          {80, 76, "King ", "Prince "},
      {76, 80, "Prince ", "King "},          {75, 75, "Knight ", "Knight "},
  };
  for (const auto& c : cases) {
    ScriptedMachine s;
    GameState g = fresh_state();
    g.games_completed = static_cast<i16>(c.wins_one + c.wins_two);
    g.player(1).wins = static_cast<i16>(c.wins_one);
    g.player(2).wins = static_cast<i16>(c.wins_two);
    // Drawing also works out the titles and stores them in the players, so the state is checked
    // along with the screen.
    draw_panel(s.m(), g);
    EXPECT_EQ(g.player(1).title, c.title_one) << c.wins_one << ":" << c.wins_two;
    EXPECT_EQ(g.player(2).title, c.title_two) << c.wins_one << ":" << c.wins_two;
    EXPECT_EQ(from(s, 16, 5).substr(0, 40),
              (std::string(c.title_one) + "George").append(40, ' ').substr(0, 40));
    EXPECT_EQ(from(s, 16, 45), std::string(c.title_two) + "Martha");
  }
}

TEST(WinsLine, PercentageInSixPlacesWithTwoDecimals) {
  // The number is set right in six places: 100.00 fills them, 33.33 gets one blank in front and
  // 0.25 two, on top of the two blanks after the dash.
  const struct {
    int wins, games;
    const char* line;
  } cases[] = {
      {1, 3, "Wins: 1 of 3  -   33.33%"},   {3, 5, "Wins: 3 of 5  -   60.00%"},
      {2, 3, "Wins: 2 of 3  -   66.67%"},   {7, 7, "Wins: 7 of 7  -  100.00%"},
      {0, 7, "Wins: 0 of 7  -    0.00%"},   {1, 400, "Wins: 1 of 400  -    0.25%"},
      {1, 32, "Wins: 1 of 32  -    3.13%"},  // exactly halfway: up
  };
  for (const auto& c : cases) {
    ScriptedMachine s;
    GameState g = fresh_state();
    g.games_completed = static_cast<i16>(c.games);
    g.player(2).wins = static_cast<i16>(c.wins);
    draw_panel(s.m(), g);
    EXPECT_EQ(from(s, 20, 45), c.line);
  }
}

// The integer formatting gives the very text of the library's fixed two-decimal
// formatting of the rounded value, for every percentage a run can reach and beyond.
TEST(WinsLine, PercentTextMatchesFloatingFormatting) {
  // Rounds to whole hundredths before formatting, because to_chars alone takes an exact half to
  // the even digit. 3.125 becomes 312.5, then 313, and prints as 3.13, where to_chars on 3.125
  // itself would give 3.12.
  const auto reference = [](float percent) {
    const double hundredths = std::round(static_cast<double>(percent) * 100.0);
    char buf[64];
    const auto end =
        std::to_chars(buf, buf + sizeof buf, hundredths / 100.0, std::chars_format::fixed, 2).ptr;
    return std::string(buf, end);
  };
  // The text's end comes from what percent_text returns, so the buffer needs no closing zero.
  const auto ours = [](float percent) {
    char buf[percent_text_size];
    return std::string(buf, percent_text(percent, buf));
  };
  for (int games = 1; games <= 600; ++games)
    for (int wins = 0; wins <= games; ++wins) {
      // Worked out in float and divided first; another order or type could round differently and
      // move a value across a half.
      const float percent = static_cast<float>(wins) / static_cast<float>(games) * 100.0f;
      ASSERT_EQ(ours(percent), reference(percent)) << wins << " of " << games;
    }
  // Values beyond any real win rate: some close to a half, 99.995f, which carries over into the
  // longer 100.00, large ones that test the buffer's size, and a negative one.
  for (const float percent : {0.005f, 0.015f, 99.995f, 12.345f, 327.67f, 32767.0f, 1e7f, -2.5f})
    EXPECT_EQ(ours(percent), reference(percent)) << percent;
}

TEST(WinsLine, PercentageIsWorkedOutOnlyForAPlayerWithWins) {
  ScriptedMachine s;
  GameState g = fresh_state();
  g.games_completed = 4;
  g.player(1).wins = 0;
  // With no wins the stored value is neither worked out anew nor cleared, and the line prints it
  // as it stands, so 0 of 4 reads 12.50%.
  g.player(1).win_percent = 12.5f;  // left as it was
  g.player(2).wins = 4;
  draw_panel(s.m(), g);
  EXPECT_FLOAT_EQ(g.player(1).win_percent, 12.5f);
  EXPECT_FLOAT_EQ(g.player(2).win_percent, 100.0f);
  EXPECT_EQ(from(s, 20, 5).substr(0, 24), "Wins: 0 of 4  -   12.50%");
  // Before the first match nothing is divided.
  GameState first = fresh_state();
  // A win with no games completed would divide by zero; the percentage must stay at 0 instead.
  first.player(1).wins = 1;
  draw_panel(s.m(), first);
  EXPECT_FLOAT_EQ(first.player(1).win_percent, 0.0f);
}

TEST(DrawPanel, RowsAndColours) {
  ScriptedMachine s;
  GameState g = fresh_state();
  g.games_completed = 5;
  g.player(1).wins = 3;
  g.player(2).wins = 2;
  g.player(1).fg = 14, g.player(1).bg = 1;
  g.player(1).potions = 2;
  g.player(2).wands = 1;
  g.player(2).detectors = 3;
  g.player(1).hit_points = 12;
  g.player(2).max_hit_points = 55;
  g.player(2).hit_points = 55;
  g.player(2).strength = 21;
  // A negative number puts its sign where others have a blank: "Dexterity:-1" beside "Dexterity:
  // 18".
  g.player(1).dexterity = -1;
  draw_panel(s.m(), g);

  EXPECT_EQ(from(s, 13, 1), "GAMES COMPLETED: 5");
  EXPECT_EQ(s.attribute(13, 1), 0x0E);
  EXPECT_EQ(from(s, 14, 1), "");
  EXPECT_EQ(from(s, 15, 1), "\xD5" + std::string(78, '\xCD') + "\xB8");
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(s.attribute(15, col), 0x09);
  // Listed from row 16 down. The hit-point rows differ on purpose in this table: player one's has
  // two blanks on each side of the slash, player two's has one.
  const char* one[] = {
      "Peasant George",           "Healing Potions: 2",    "Teleport Wands: 0", "Trap Detectors: 0",
      "Wins: 3 of 5  -   60.00%", "Hit Points: 12  /  50", "Dexterity:-1",      "Strength: 18"};
  const char* two[] = {
      "Peasant Martha",           "Healing Potions: 0",  "Teleport Wands: 1", "Trap Detectors: 3",
      "Wins: 2 of 5  -   40.00%", "Hit Points: 55 / 55", "Dexterity: 18",     "Strength: 21"};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(from(s, 16 + i, 5).substr(0, 40),
              (std::string(one[i]) + std::string(40, ' ')).substr(0, 40));
    EXPECT_EQ(from(s, 16 + i, 45), two[i]);
  }
  // An attribute is the background times 16 plus the foreground: 14 on 1 gives 0x1E. "Peasant
  // George" has 14 letters and blanks, so it ends in column 18.
  EXPECT_EQ(s.attribute(16, 5), 0x1E);   // player one's own colours
  EXPECT_EQ(s.attribute(16, 18), 0x1E);  // ... through the name
  EXPECT_EQ(s.attribute(16, 45), 0x04);
  EXPECT_EQ(s.attribute(21, 15), 0x0A);  // the label's colon
  // Colour 20 is stored as 4 with the blink bit 0x80 set. Only the current hit points, in columns
  // 16 to 19, take it; the label before and the maximum after keep 0x0A.
  EXPECT_EQ(s.attribute(21, 16), 0x84);  // " 12 " blinks red
  EXPECT_EQ(s.attribute(21, 18), 0x84);
  EXPECT_EQ(s.attribute(21, 20), 0x0A);  // " / 50 " in the panel's colour
  EXPECT_EQ(s.attribute(21, 57), 0x0A);  // 55 of 55: light green
  EXPECT_EQ(s.attribute(17, 5), 0x0A);
  EXPECT_EQ(s.attribute(23, 45), 0x0A);
  // Drawing must not advance the random generator, or showing the panel would change the game that
  // follows.
  EXPECT_EQ(s.m().seed, 0u);
}

TEST(RefreshPanel, RewritesHitPointsAndItemsOverWhatIsThere) {
  ScriptedMachine s;
  GameState g = fresh_state();
  g.player(2).max_hit_points = 100;
  g.player(2).hit_points = 100;
  draw_panel(s.m(), g);
  // Going from 100 to 9 shortens the row by two characters. The new text and its closing blank
  // cover 20 of the old 21 cells, so the last 0 of the old 100 is still there in the check below.
  g.player(2).hit_points = 9;
  g.player(1).hit_points = 40;
  g.player(1).detectors = 1;
  g.player(2).potions = 12;
  refresh_panel(s.m(), g);
  // The refresh writes this label in capitals, so the row itself tells which of the two functions
  // wrote it last.
  EXPECT_EQ(from(s, 21, 5).substr(0, 21), "HIT POINTS: 40  /  50");
  EXPECT_EQ(s.attribute(21, 16), 0x0C);
  // Not blanked first: the tail of the longer line before stays.
  EXPECT_EQ(from(s, 21, 45), "HIT POINTS: 9 / 100 0");
  EXPECT_EQ(s.attribute(21, 57), 0x84);
  EXPECT_EQ(from(s, 19, 5).substr(0, 17), "Trap Detectors: 1");
  EXPECT_EQ(from(s, 17, 45), "Healing Potions: 12");
  // Rows that only draw_panel writes are left alone.
  g.player(1).strength = 99;
  refresh_panel(s.m(), g);
  EXPECT_EQ(from(s, 23, 5).substr(0, 12), "Strength: 18");
}
