// The player set-up: names and their defaults, the colour chooser's keys and preview,
// the same-colour reset, Escape, and the first stat points.
#include <gtest/gtest.h>

#include "characters/player_setup.hpp"
#include "shell/game_flow.hpp"
#include "support/harness.hpp"
#include "support/program_runner.hpp"

using namespace match;
using testing_support::ScriptedMachine;

namespace {

struct SetUpRun {
  explicit SetUpRun(std::string_view script) : s(script) {
    shell::set_start_values(g);
    platform::color(s.m(), 7, 0);  // as the main menu leaves it
  }
  // True when the set-up returned, false when the program ended inside it.
  bool run() {
    try {
      characters::set_up_players(s.m(), g);
      return true;
    } catch (const platform::ProgramEnd& end) {
      exit_code = end.exit_code;
      return false;
    }
  }
  ScriptedMachine s;
  GameState g;
  int exit_code = -1;
};

struct Chooser {
  i16 row = 4, fg = 1, bg = 0;
};

// Runs the chooser on keys ending in Enter; the pair it returns.
Chooser choose(std::string_view keys, Chooser c = {}) {
  ScriptedMachine s(keys);
  characters::choose_colours(s.m(), c.row, c.fg, c.bg);
  return c;
}

// No stat points spent: empty answers to both dialogues.
constexpr const char* no_points = "{enter}{enter}{enter}{enter}{enter}{enter}";

}  // namespace

TEST(PlayerSetUp, EmptyNamesGiveTheDefaultsAndTheScreenReadsSo) {
  SetUpRun t(std::string("{enter}{enter}{idle}{enter}{idle}{enter}") + no_points);
  ASSERT_TRUE(t.run());
  EXPECT_EQ(t.g.player(1).name, "George");
  EXPECT_EQ(t.g.player(2).name, "Martha");
  EXPECT_EQ(t.g.player(1).fg, 1);
  EXPECT_EQ(t.g.player(1).bg, 0);
  EXPECT_EQ(t.g.player(2).fg, 4);
  EXPECT_EQ(t.g.player(2).bg, 0);
  EXPECT_EQ(t.g.player(1).glyph, glyph::player_one);
  EXPECT_EQ(t.g.player(2).glyph, glyph::player_two);

  EXPECT_EQ(t.s.row(1), "PLEASE CHOOSE COLOR OF THE CHARACTERS BY USING");
  EXPECT_EQ(t.s.row(2), "THE ARROW KEYS AND SELECT BY PRESSING RETURN..");
  EXPECT_EQ(t.s.row(3), "");
  EXPECT_EQ(t.s.row(4), "George             \u263B");
  EXPECT_EQ(t.s.row(5), "Martha             \u263B");
  EXPECT_EQ(t.s.attribute(4, 1), 0x0F);
  EXPECT_EQ(t.s.attribute(4, 20), 0x01);
  EXPECT_EQ(t.s.attribute(5, 20), 0x04);
  // Player one's dialogue below the last preview's line end, leaving row 6 blank;
  // player two's follows.
  EXPECT_EQ(t.s.row(6), "");
  EXPECT_EQ(t.s.row(7), "George you have 2 point(s) to put where you wish.");
  EXPECT_EQ(t.s.attribute(7, 1), 0x01);
  EXPECT_EQ(t.s.row(15), "");
  EXPECT_EQ(t.s.row(16), "Martha you have 2 point(s) to put where you wish.");
  EXPECT_EQ(t.s.attribute(16, 1), 0x04);
}

TEST(PlayerSetUp, NamesArePromptedInTheMenusColours) {
  SetUpRun t("Ann{enter}");
  EXPECT_FALSE(t.run());  // the script ends at the second prompt
  EXPECT_EQ(t.s.row(2), "PLAYER ONE'S NAME: Ann");
  EXPECT_EQ(t.s.row(3), "PLAYER TWO'S NAME:");
  EXPECT_EQ(t.s.attribute(2, 1), 0x07);
}

TEST(PlayerSetUp, GivenNamesAndTheirTails) {
  // 30 letters on row 2 run past the instruction line; 12 on row 3 past the blanks.
  const std::string long_one = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
  SetUpRun t(long_one + "{enter}Bartholomew2{enter}{idle}{enter}{idle}{enter}" + no_points);
  ASSERT_TRUE(t.run());
  EXPECT_EQ(t.g.player(1).name, long_one);
  EXPECT_EQ(t.g.player(2).name, "Bartholomew2");
  EXPECT_EQ(t.s.row(2), "THE ARROW KEYS AND SELECT BY PRESSING RETURN..bcd");
  EXPECT_EQ(t.s.row(3), std::string(30, ' ') + "2");
  // The preview is printed over a name of 19 letters or more.
  EXPECT_EQ(t.s.row(4), "ABCDEFGHIJKLMNOPQRS\u263BUVWXYZabcd");
}

TEST(PlayerSetUp, ARefusedNameIsAskedAgain) {
  SetUpRun t(std::string("Smith, John{enter}\"Smith, John\"{enter}{enter}{enter}{enter}") +
             no_points);
  ASSERT_TRUE(t.run());
  EXPECT_EQ(t.g.player(1).name, "Smith, John");
  EXPECT_EQ(t.g.player(2).name, "Martha");
}

TEST(ColourChooser, KeyCycles) {
  struct Case {
    const char* keys;
    Chooser start;
    int fg, bg;
  };
  const Case cases[] = {
      {"8{enter}", {4, 1, 0}, 15, 0},  // up from 1 wraps to 15
      {"2{enter}", {4, 15, 0}, 1, 0},  // down from 15 wraps to 1
      {"4{enter}", {4, 1, 0}, 1, 8},   // left from 0 gives 8
      {"6{enter}", {4, 1, 0}, 1, 1},   // right from 0 gives 1
      {"66666666{enter}", {4, 1, 0}, 1, 8},
      {"666666666{enter}", {4, 1, 0}, 1, 1},                // 8 wraps to 1, never to 0
      {"WWSAD{enter}", {4, 3, 2}, 2, 2},                    // the capital letters
      {"wsad{enter}", {4, 3, 2}, 3, 2},                     // small letters do nothing
      {"{up}{down}{left}{right}{enter}", {4, 3, 2}, 3, 2},  // nor the cursor keys
  };
  for (const Case& c : cases) {
    const Chooser got = choose(c.keys, c.start);
    EXPECT_EQ(got.fg, c.fg) << c.keys;
    EXPECT_EQ(got.bg, c.bg) << c.keys;
  }
}

TEST(ColourChooser, ThePreviewIsDrawnEveryPassAndEnterDrawsNothingMore) {
  ScriptedMachine s("{idle}2");
  Chooser c{5, 4, 0};
  EXPECT_TRUE(testing_support::runs_until_script_ends(
      [&] { characters::choose_colours(s.m(), c.row, c.fg, c.bg); }));
  // Shown at once with the starting pair, then again after the key.
  EXPECT_EQ(s.glyph(5, 20), glyph::player_two);
  EXPECT_EQ(s.attribute(5, 20), 0x05);
  EXPECT_EQ(s.m().text.cursor_row, 6);
  EXPECT_EQ(s.m().text.cursor_col, 1);

  ScriptedMachine e("{enter}");
  Chooser d{5, 4, 0};
  characters::choose_colours(e.m(), d.row, d.fg, d.bg);
  EXPECT_EQ(e.glyph(5, 20), ' ');
}

TEST(PlayerSetUp, EqualNumbersAreResetToTheStartingPairs) {
  // Player one 3 on 3; player two 8 on 8, which looks unlike but is reset too.
  SetUpRun t(std::string("{enter}{enter}22666{enter}2222{idle}4{enter}") + no_points);
  ASSERT_TRUE(t.run());
  EXPECT_EQ(t.g.player(1).fg, 1);
  EXPECT_EQ(t.g.player(1).bg, 0);
  EXPECT_EQ(t.g.player(2).fg, 4);
  EXPECT_EQ(t.g.player(2).bg, 0);
  // The last preview still shows what was chosen.
  EXPECT_EQ(t.s.attribute(5, 20), 0x08);
}

TEST(PlayerSetUp, DifferentPairsAreKeptEvenWhenBothPlayersMatch) {
  SetUpRun t(std::string("{enter}{enter}666{enter}S6{enter}") + no_points);
  ASSERT_TRUE(t.run());
  EXPECT_EQ(t.g.player(1).fg, 1);
  EXPECT_EQ(t.g.player(1).bg, 3);
  EXPECT_EQ(t.g.player(2).fg, 5);
  EXPECT_EQ(t.g.player(2).bg, 1);
}

TEST(PlayerSetUp, EscapeInEitherChooserEndsTheProgramBeforeAnyStatPoint) {
  for (const char* keys : {"{enter}{enter}{esc}{enter}2{enter}2{enter}",
                           "{enter}{enter}6{enter}{esc}{enter}2{enter}2{enter}"}) {
    SetUpRun t(keys);
    EXPECT_FALSE(t.run()) << keys;
    EXPECT_EQ(t.exit_code, 0) << keys;
    EXPECT_EQ(t.g.player(1).strength, 18) << keys;
    EXPECT_EQ(t.g.player(2).strength, 18) << keys;
    EXPECT_EQ(t.s.row(7), "") << keys;
  }
}

TEST(PlayerSetUp, TheFirstStatPointsAreSpentForBothPlayers) {
  SetUpRun t("{enter}{enter}{enter}{enter}2{enter}0{enter}0{enter}2{enter}");
  ASSERT_TRUE(t.run());
  EXPECT_EQ(t.g.player(1).strength, 20);
  EXPECT_EQ(t.g.player(2).max_hit_points, 60);
  EXPECT_EQ(t.g.player(2).hit_points, 60);
}

TEST(PlayerSetUp, EscapeInTheChooserEndsTheRealProgramWithExitCodeZero) {
  const auto run = testing_support::run_program(
      {"--headless", "--keys={enter}{enter}{enter}{idle}{esc}{enter}{enter}", "zoom"});
  EXPECT_EQ(run.exit_code, 0);
  // The last screen is the chooser's, left as it was.
  EXPECT_EQ(run.out.rfind("PLEASE CHOOSE COLOR OF THE CHARACTERS BY USING\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("George             \u263B"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("you have"), std::string::npos) << run.out;
}
