// The end of a match and what follows it: the stat point, healing, arena growth,
// rewards, both shop visits and the next match, through the real match cycle.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "characters/player_setup.hpp"
#include "characters/stat_allocation.hpp"
#include "match/match_end.hpp"
#include "shell/game_flow.hpp"
#include "support/harness.hpp"

using namespace match;
using testing_support::ScriptedMachine;

namespace {

GameState started() {
  GameState g;
  shell::set_start_values(g);
  g.player(1).name = "George";
  g.player(2).name = "Martha";
  g.player(1).fg = 1;
  g.player(2).fg = 4;
  g.player(1).glyph = glyph::player_one;
  g.player(2).glyph = glyph::player_two;
  return g;
}

// The kind (1 snares, 2 walls, 3 warps, 4 traps) of the generator's next draw.
int next_kind(platform::Machine& m) {
  return static_cast<int>(std::floor(platform::rnd(m) * 4)) + 1;
}

std::array<int, 5> counts_of(const GameState& g) {
  return {0, g.snare_count, g.wall_count, g.warp_count, g.trap_count};
}

// Runs the match cycle until the script is used up.
void run_cycle(ScriptedMachine& s, GameState& g) {
  EXPECT_TRUE(testing_support::runs_until_script_ends([&] { shell::match_cycle(s.m(), g); }));
}

}  // namespace

TEST(MatchEnd, AWholeCycleFromSetUpThroughAWonMatchToTheNextMatch) {
  ScriptedMachine s(
      // Set-up: names, colours by default, player one 2 strength, player two 10 hit points.
      "Ann{enter}Bob{enter}{idle}{enter}{idle}{enter}2{enter}0{enter}0{enter}2{enter}"
      // Match end, player one won: the point into dexterity.
      "0{enter}1{enter}"
      // Player one's shop: 250 credits buy nothing; Leave by the wrap upwards.
      "{enter}8{enter}"
      // Player two's shop: 100 credits; Leave.
      "w{enter}");
  GameState g;
  shell::set_start_values(g);
  characters::set_up_players(s.m(), g);
  ASSERT_EQ(g.player(2).max_hit_points, 60);
  platform::randomize(s.m(), 4242);
  g.player(2).hit_points = 0;  // the first pass of the first match finds the winner
  run_cycle(s, g);

  const Player& one = g.player(1);
  const Player& two = g.player(2);
  EXPECT_EQ(g.games_completed, 1);
  EXPECT_EQ(one.wins, 1);
  EXPECT_EQ(two.wins, 0);
  EXPECT_EQ(one.credits, 250);
  EXPECT_EQ(two.credits, 100);
  EXPECT_EQ(one.strength, 20);
  EXPECT_EQ(one.dexterity, 19);
  EXPECT_EQ(one.hit_points, 50);
  EXPECT_EQ(two.hit_points, 60);
  EXPECT_EQ(one.potions, 0);
  // One count of 5, 5, 1, 2 has grown by one, and stays grown for the next match.
  const auto c = counts_of(g);
  EXPECT_EQ(c[1] + c[2] + c[3] + c[4], 14);
  EXPECT_GE(c[1], 5);
  EXPECT_GE(c[2], 5);
  EXPECT_GE(c[3], 1);
  EXPECT_GE(c[4], 2);
  // The next match stands ready, both players on their start squares.
  EXPECT_EQ(one.row, arena::start_row_one);
  EXPECT_EQ(one.col, arena::start_col_one);
  EXPECT_EQ(two.row, arena::start_row_two);
  EXPECT_EQ(two.col, arena::start_col_two);
  EXPECT_EQ(s.glyph(2, 2), glyph::player_one);
  EXPECT_EQ(s.glyph(11, 41), glyph::player_two);
  // Its panel: the new wins, titles and percentages, the healed hit points.
  auto at = [&](int row, int col, std::size_t length) {
    return s.row(row).substr(col - 1, length);
  };
  EXPECT_EQ(at(13, 1, 19), "GAMES COMPLETED: 1 ");
  EXPECT_EQ(at(16, 5, 12), "Peasant Ann ");
  EXPECT_EQ(at(16, 45, 11), "Peasant Bob");
  EXPECT_EQ(at(20, 5, 25), "Wins: 1 of 1  -  100.00% ");
  EXPECT_EQ(at(20, 45, 24), "Wins: 0 of 1  -    0.00%");
  EXPECT_EQ(at(21, 5, 22), "HIT POINTS: 50  /  50 ");
  EXPECT_EQ(at(21, 45, 19), "HIT POINTS: 60 / 60");
  EXPECT_EQ(at(22, 5, 14), "Dexterity: 19 ");
  EXPECT_EQ(at(23, 5, 13), "Strength: 20 ");
  EXPECT_EQ(one.title, "Peasant ");
  EXPECT_FLOAT_EQ(one.win_percent, 100.0f);
  EXPECT_FLOAT_EQ(two.win_percent, 0.0f);
}

TEST(MatchEnd, BothBelowOneAtTheSameTestPlayerTwoWins) {
  ScriptedMachine s("1{enter}{enter}8{enter}8{enter}");
  GameState g = started();
  g.player(1).hit_points = 0;
  g.player(2).hit_points = -3;
  g.games_completed = 4;  // the counts are not reset again
  g.snare_count = 7;
  run_cycle(s, g);
  EXPECT_EQ(g.player(2).wins, 1);
  EXPECT_EQ(g.player(1).wins, 0);
  EXPECT_EQ(g.player(2).credits, 250);
  EXPECT_EQ(g.player(1).credits, 100);
  EXPECT_EQ(g.player(2).strength, 19);  // the stat point was player two's
  EXPECT_EQ(g.player(1).strength, 18);
  EXPECT_EQ(g.games_completed, 5);
  EXPECT_EQ(g.player(1).hit_points, 50);
  EXPECT_EQ(g.player(2).hit_points, 50);
}

TEST(MatchEnd, TheLowerScreenIsBlankedAndTheDialogueStartsAtRowSixteen) {
  ScriptedMachine s;  // the script ends at the first question
  for (auto& cell : s.m().text.cells) cell = platform::Cell{'#', 0x07};
  GameState g = started();
  EXPECT_TRUE(testing_support::runs_until_script_ends(
      [&] { end_match(s.m(), g, 2, characters::allocate_points); }));
  const std::string junk(80, '#');
  for (int r = 1; r <= 15; ++r) EXPECT_EQ(s.row(r), junk) << r;
  EXPECT_EQ(s.row(16), "####");
  EXPECT_EQ(s.row(17),
            "Martha you have 1 point(s) to put where you wish." + std::string(27, ' ') + "####");
  EXPECT_EQ(s.row(21), "Hit points: 50" + std::string(62, ' ') + "####");
  EXPECT_EQ(s.row(22), "How many to add to strength:?" + std::string(47, ' ') + "####");
  EXPECT_EQ(s.row(23), junk);
  EXPECT_EQ(s.row(25), junk);
}

TEST(MatchEnd, RewardsHealingAndAClearScreen) {
  ScriptedMachine s("0{enter}0{enter}1{enter}");
  GameState g = started();
  g.player(1).hit_points = 3;
  g.player(2).hit_points = -1;
  g.player(2).max_hit_points = 70;
  platform::locate(s.m(), 5, 5);
  platform::print(s.m(), "old screen");
  end_match(s.m(), g, 1, characters::allocate_points);
  EXPECT_EQ(g.player(1).max_hit_points, 55);
  EXPECT_EQ(g.player(1).hit_points, 55);  // the raised maximum counts
  EXPECT_EQ(g.player(2).hit_points, 70);
  EXPECT_EQ(g.player(1).credits, 250);
  EXPECT_EQ(g.player(2).credits, 100);
  EXPECT_EQ(g.player(1).wins, 1);
  EXPECT_EQ(g.games_completed, 1);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.row(r), "") << r;
  EXPECT_EQ(s.m().text.cursor_row, 1);
}

TEST(MatchEnd, CreditsWinsAndGamesCompletedStopAtTheTop) {
  ScriptedMachine s("{enter}{enter}{enter}");
  GameState g = started();
  g.games_completed = 32767;
  g.player(2).wins = 32767;
  g.player(2).credits = 32600;
  g.player(1).credits = 32700;
  end_match(s.m(), g, 2, characters::allocate_points);
  EXPECT_EQ(g.games_completed, 32767);
  EXPECT_EQ(g.player(2).wins, 32767);
  EXPECT_EQ(g.player(2).credits, 32767);
  EXPECT_EQ(g.player(1).credits, 32767);
}

// One draw raises the kind it falls on; a draw on a full kind is made again, until one
// with room comes up or, with all four full, each kind has come up once.
TEST(GrowArena, DrawsUntilAKindWithRoomOrEveryKindHasComeUp) {
  constexpr std::array<int, 5> caps = {0, 30, 30, 10, 10};  // snares, walls, warps, traps
  struct Case {
    const char* what;
    std::array<int, 5> counts;
  };
  for (const Case c : {Case{"room everywhere", {0, 5, 5, 1, 2}},
                       {"snares full", {0, 30, 12, 3, 4}},
                       {"only the traps have room", {0, 30, 30, 10, 9}},
                       {"all full", {0, 30, 30, 10, 10}}}) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      ScriptedMachine s;
      platform::randomize(s.m(), seed * 99991u);
      // The same draws made ahead, with the rule above.
      platform::Machine ahead = s.m();
      std::array<int, 5> expected = c.counts;
      bool seen[5] = {};
      for (;;) {
        const int kind = next_kind(ahead);
        if (expected[static_cast<std::size_t>(kind)] < caps[static_cast<std::size_t>(kind)]) {
          ++expected[static_cast<std::size_t>(kind)];
          break;
        }
        seen[kind] = true;
        if (seen[1] && seen[2] && seen[3] && seen[4]) break;
      }
      GameState g = started();
      g.snare_count = c.counts[1], g.wall_count = c.counts[2];
      g.warp_count = c.counts[3], g.trap_count = c.counts[4];
      grow_arena(s.m(), g);
      EXPECT_EQ(counts_of(g), expected) << c.what << ", seed " << seed;
      EXPECT_EQ(s.m().seed, ahead.seed) << c.what << ", seed " << seed << ": the draws made";
    }
  }
}
