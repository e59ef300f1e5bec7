// The match loop's own rules, on a fresh state with no arena objects.
#include <gtest/gtest.h>

#include "match/match_loop.hpp"
#include "shell/game_flow.hpp"
#include "shell/main_menu.hpp"
#include "support/harness.hpp"
#include "support/match_fixtures.hpp"

using namespace match;
using testing_support::ScriptedMachine;

namespace {

struct Match {
  explicit Match(std::string_view script) : s(script) {
    shell::set_start_values(g);
    g.player(1).fg = 1;
    g.player(2).fg = 4;
    g.player(1).glyph = glyph::player_one;
    g.player(2).glyph = glyph::player_two;
  }
  // Runs passes until the loop returns or the script ends the program.
  bool run() {
    return testing_support::runs_until_script_ends([&] { result = match_loop(s.m(), g, menu); });
  }
  ScriptedMachine s;
  GameState g;
  MatchResult result;
  MainMenu menu = shell::main_menu;
};

}  // namespace

TEST(MatchLoop, MovesAreHeldInsideTheArenaAndSetTheMover) {
  Match t("aw{idle}");
  EXPECT_TRUE(t.run());
  EXPECT_EQ(t.g.player(1).row, 2);
  EXPECT_EQ(t.g.player(1).col, 2);
  EXPECT_EQ(t.g.last_mover, 1);
  Match u("66{idle}2");
  EXPECT_TRUE(u.run());
  EXPECT_EQ(u.g.player(2).row, 11);
  EXPECT_EQ(u.g.player(2).col, 41);
  EXPECT_EQ(u.g.last_mover, 2);
}

TEST(MatchLoop, PlayerOneTakesLettersInEitherCasePlayerTwoOnlyDigits) {
  Match t("dDsS8844");
  EXPECT_TRUE(t.run());
  EXPECT_EQ(t.g.player(1).row, 4);
  EXPECT_EQ(t.g.player(1).col, 4);
  EXPECT_EQ(t.g.player(2).row, 9);
  EXPECT_EQ(t.g.player(2).col, 39);
  // The screen shows both players on their new squares and floor where they were.
  EXPECT_EQ(t.s.glyph(4, 4), glyph::player_one);
  EXPECT_EQ(t.s.attribute(4, 4), 0x01);
  EXPECT_EQ(t.s.glyph(9, 39), glyph::player_two);
  EXPECT_EQ(t.s.glyph(2, 2), glyph::floor);
  EXPECT_EQ(t.s.attribute(2, 2), 0x08);
}

TEST(MatchLoop, AStunIgnoresMovesAndCountsPassesNotKeys) {
  Match t("W{idle:2}W");
  t.g.player(1).row = 6;
  t.g.player(1).stun = 5;
  EXPECT_TRUE(t.run());
  // Pass 1 counts 5->4 and ignores the W; two idle passes take it to 2; the last
  // W arrives with stun 1: still ignored.
  EXPECT_EQ(t.g.player(1).row, 6);
  EXPECT_EQ(t.g.last_mover, 0);
  Match u("W{idle:3}W");
  u.g.player(1).row = 6;
  u.g.player(1).stun = 5;
  EXPECT_TRUE(u.run());
  EXPECT_EQ(u.g.player(1).row, 5);  // the fifth pass acts again
  EXPECT_EQ(u.g.player(1).stun, 0);
}

TEST(MatchLoop, EscapeOpensTheMenuItIsGivenAndTheMatchScreenComesBack) {
  static int opened;
  opened = 0;
  Match t("{esc}d");
  t.menu = [](platform::Machine& m) {
    ++opened;
    platform::cls(m);
    platform::print(m, "A MENU");
  };
  EXPECT_TRUE(t.run());
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(t.s.row(1).ends_with("  CONTROLS   PL 1   PL 2")) << t.s.row(1);
  EXPECT_EQ(t.s.row(13).substr(0, 16), "GAMES COMPLETED:");
  // The match goes on with the keys after the menu.
  EXPECT_EQ(t.g.player(1).col, 3);
  EXPECT_EQ(t.s.glyph(2, 3), glyph::player_one);
}

TEST(MatchLoop, StunnedPlayersCanStillPauseAndAskToRestart) {
  Match t("P");
  t.g.player(1).stun = 100;
  EXPECT_TRUE(t.run());
  EXPECT_EQ(t.s.row(14).substr(32), "GAME PAUSED");
  EXPECT_EQ(t.s.attribute(14, 33), 0x02);
}

TEST(MatchLoop, TheKeyThatEndsThePauseIsLost) {
  Match t("pdd");
  EXPECT_TRUE(t.run());
  EXPECT_EQ(t.g.player(1).col, 3);  // the first d ended the pause
  EXPECT_EQ(t.s.row(14), "");       // 11 blanks wiped the notice
}

TEST(MatchLoop, RestartAnsweredYesStartsOver) {
  Match t("dd o y{enter}");
  t.g.player(1).hit_points = 10;
  ASSERT_FALSE(t.run()) << "the loop did not return before the keys ran out";
  EXPECT_EQ(t.result.outcome, Outcome::restart);
  EXPECT_EQ(t.g.player(1).hit_points, 50);
  EXPECT_EQ(t.s.row(1), "");  // the screen was cleared
}

TEST(MatchLoop, RestartAnsweredNoOrEmptyGoesOn) {
  for (const char* answer : {"n", "", "yes", "  Y  x"}) {
    Match t(std::string("do") + answer + "{enter}d");
    t.g.player(1).hit_points = 10;
    EXPECT_TRUE(t.run()) << answer;
    EXPECT_EQ(t.g.player(1).col, 4) << answer;
    EXPECT_EQ(t.g.player(1).hit_points, 10) << answer;
    EXPECT_EQ(t.s.row(14), "") << answer;
  }
}

TEST(MatchLoop, TheRestartQuestionIsOnTheMessageRow) {
  Match t("oy");
  EXPECT_TRUE(t.run());
  EXPECT_EQ(t.s.row(14), std::string(29, ' ') + "RESTART? Y/N? y");
  EXPECT_EQ(t.s.attribute(14, 30), 0x02);
}

TEST(MatchLoop, BothPlayersDownMeansPlayerTwoWins) {
  Match t("");
  t.g.player(1).hit_points = 0;
  t.g.player(2).hit_points = -4;
  EXPECT_FALSE(t.run());
  EXPECT_EQ(t.result.outcome, Outcome::match_over);
  EXPECT_EQ(t.result.winner, 2);
  Match u("");
  u.g.player(2).hit_points = 0;
  EXPECT_FALSE(u.run());
  EXPECT_EQ(u.result.winner, 1);
}

TEST(MatchLoop, KeysThatMatchNothingStillRunTheKeyPass) {
  Match t("E9C3{f1}");
  t.g.message_timer = 3;
  EXPECT_TRUE(t.run());
  EXPECT_EQ(t.g.message_timer, 0);
  EXPECT_EQ(t.g.last_mover, 0);
  EXPECT_EQ(t.g.player(1).prev_row, 2);
}

TEST(MatchLoop, TheMessageRowIsBlankedOnlyWhenTheTimerRunsOut) {
  // A message on row 14 with the timer at 2, then the keys.
  auto after = [](const char* keys) {
    auto t = std::make_unique<Match>(keys);
    t->g.message_timer = 2;
    platform::locate(t->s.m(), 14, 1);
    platform::print(t->s.m(), "TRAP!!!");
    platform::locate(t->s.m(), 14, 80);
    platform::print(t->s.m(), "x");
    EXPECT_TRUE(t->run());
    return t;
  };
  const auto one = after("d");
  EXPECT_EQ(one->g.message_timer, 1);
  EXPECT_EQ(one->s.row(14).substr(0, 7), "TRAP!!!");
  const auto two = after("dd");
  EXPECT_EQ(two->s.row(14), std::string(79, ' ') + "x");  // column 80 is never blanked
}

TEST(CommandLine, OnlyTheWordZoomSkipsTheTitle) {
  const std::pair<const char*, int> cases[] = {
      {"zoom", 1},  {"ZOOM", 1}, {"  Zoom", 1},    {"zOoM", 1},   {"zoom ", 0},
      {"zoomx", 0}, {"", 0},     {"zoom zoom", 0}, {"x zoom", 0},
  };
  for (const auto& [line, skip] : cases) {
    platform::Machine m;
    m.command_line = line;
    GameState g;
    shell::check_command_line(m, g);
    EXPECT_EQ(g.skip_title, skip) << '"' << line << '"';
  }
}

TEST(ProgramStart, StartValuesBeforeSetUp) {
  GameState g;
  shell::set_start_values(g);
  for (int p = 1; p <= 2; ++p) {
    EXPECT_EQ(g.player(p).strength, 18);
    EXPECT_EQ(g.player(p).dexterity, 18);
    EXPECT_EQ(g.player(p).hit_points, 50);
    EXPECT_EQ(g.player(p).max_hit_points, 50);
    EXPECT_EQ(g.player(p).credits, 0);
    EXPECT_EQ(g.player(p).wins, 0);
  }
  EXPECT_EQ(g.player(1).row, 2);
  EXPECT_EQ(g.player(2).col, 41);
  EXPECT_EQ(g.snare_count + g.wall_count + g.warp_count + g.trap_count, 0);
  EXPECT_EQ(g.last_mover, 0);
}

TEST(ErrorHandler, FiveBeepsTheNumberAndTheSecondLine) {
  ScriptedMachine s;
  platform::locate(s.m(), 3, 5);
  EXPECT_TRUE(testing_support::runs_until_script_ends([&] { shell::error_handler(s.m(), 53); }));
  EXPECT_EQ(s.frontend.beeps(), 5);
  EXPECT_EQ(s.row(3), "    ERROR # 53");
  EXPECT_EQ(host::text_row(s.m(), 3).substr(4, 11), "ERROR # 53 ");
  EXPECT_EQ(s.row(4), "PLEASE CONTACT ME!!! SEE DOC FOR MORE!!!");
}

// The potion and wand keys of both players: each acts only for a player who is not
// stunned and owns the item; the panel shows the result on the next pass.
TEST(MatchLoop, PotionsHealAndWandsThrowThePlayerOntoARandomSquare) {
  struct Case {
    const char* keys;
    int p;
    int potions, wands, stun;
    bool acts;
  };
  const Case cases[] = {
      {"e{idle}", 1, 1, 0, 0, true},  {"E{idle}", 1, 2, 0, 0, true},
      {"9{idle}", 2, 1, 0, 0, true},  {"E{idle}", 1, 0, 3, 0, false},
      {"9{idle}", 2, 0, 3, 0, false}, {"E{idle}", 1, 1, 0, 9, false},
      {"9{idle}", 2, 1, 0, 9, false}, {"c{idle}", 1, 0, 1, 0, true},
      {"3{idle}", 2, 3, 2, 0, true},  {"C{idle}", 1, 3, 0, 0, false},
      {"3{idle}", 2, 3, 0, 0, false}, {"C{idle}", 1, 0, 1, 9, false},
      {"3{idle}", 2, 0, 1, 9, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys << " potions " << c.potions << " wands " << c.wands
                                    << " stun " << c.stun);
    Match t(c.keys);
    Player& pl = t.g.player(c.p);
    pl.hit_points = 12;
    pl.potions = static_cast<i16>(c.potions);
    pl.wands = static_cast<i16>(c.wands);
    pl.stun = static_cast<i16>(c.stun + 1);  // the first pass counts one off before the key
    const std::uint32_t seed = t.s.m().seed;
    const Square start{pl.row, pl.col};
    EXPECT_TRUE(t.run());

    const bool potion = std::string_view(c.keys).find_first_of("eE9") == 0;
    const bool healed = c.acts && potion;
    const bool thrown = c.acts && !potion;
    EXPECT_EQ(pl.hit_points, healed ? 50 : 12);
    EXPECT_EQ(pl.potions, c.potions - (healed ? 1 : 0));
    EXPECT_EQ(pl.wands, c.wands - (thrown ? 1 : 0));
    EXPECT_EQ(t.g.last_mover, c.acts ? c.p : 0);
    // A wand's square comes from two draws, as a warp's does; nothing else draws.
    testing_support::Probe probe(seed);
    const Square expected = thrown ? probe.square() : start;
    EXPECT_EQ(pl.row, expected.row);
    EXPECT_EQ(pl.col, expected.col);
    EXPECT_EQ(t.s.m().seed, thrown ? probe.state() : seed);

    // The panel after the next pass: the counts, and the hit points in their colour.
    const int col = c.p == 1 ? 5 : 45;
    EXPECT_EQ(testing_support::cells(t.s.m(), 17, col, 19),
              "Healing Potions:" + platform::number_text(pl.potions));
    EXPECT_EQ(testing_support::cells(t.s.m(), 18, col, 18),
              "Teleport Wands:" + platform::number_text(pl.wands));
    EXPECT_EQ(testing_support::cells(t.s.m(), 21, col + 11, 4), healed ? " 50 " : " 12 ");
    EXPECT_EQ(t.s.attribute(21, col + 12), healed ? 0x0A : 0x84);
  }
}
