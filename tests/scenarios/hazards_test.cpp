// Attacks, warps, traps and snares: their draws, their messages and their timing in
// the match loop.
#include <gtest/gtest.h>

#include "match/hazards.hpp"
#include "match/match_loop.hpp"
#include "support/harness.hpp"
#include "support/match_fixtures.hpp"

using namespace match;
using namespace testing_support;
using testing_support::ScriptedMachine;

namespace {

const std::string missed = "MISSED!!!";
const std::string trap_safe = "TRAP!!!  SAFE!!!";

// The first seed from `from` whose first draw gives r = floor(draw * 50) + 1 that
// satisfies `wanted`, and whose second draw, times k, floors to `damage` (any if -1).
template <typename F>
std::uint32_t seed_where(F wanted, int k = 1, int damage = -1, std::uint32_t from = 1) {
  for (std::uint32_t seed = from;; ++seed) {
    Probe p(seed);
    const int r = p.below(50) + 1;
    const int d = p.below(k);
    if (wanted(r) && (damage < 0 || d == damage)) return seed;
  }
}

}  // namespace

TEST(Attack, OnlyFromTheFourNeighbouringSquares) {
  // The defender stands at (5, 10).
  const struct {
    int row, col;
    bool next_to;
  } cases[] = {{4, 10, true},  {6, 10, true},  {5, 9, true},   {5, 11, true},  {4, 9, false},
               {6, 11, false}, {5, 12, false}, {7, 10, false}, {5, 10, false}, {9, 30, false}};
  for (const auto& c : cases) {
    ScriptedMachine s;
    GameState g = fresh_state();
    g.player(2).fg = 13;
    g.player(2).bg = 1;
    g.player(2).dexterity = 60;  // always hits when it may
    put(g.player(1), 5, 10);
    put(g.player(2), c.row, c.col);
    s.m().seed = 321;
    attack(s.m(), g, 2, 1);
    const std::string row14 = cells(s.m(), 14, 1, 9);
    if (c.next_to) {
      EXPECT_EQ(row14, std::string(9, ' ')) << c.row << "," << c.col;
      EXPECT_EQ(s.m().seed, after_draws(321, 2));
    } else {
      EXPECT_EQ(row14, missed) << c.row << "," << c.col;
      for (int col = 1; col <= 9; ++col) EXPECT_EQ(s.attribute(14, col), 0x1D);
      EXPECT_EQ(s.m().seed, 321u);  // no draw
      EXPECT_EQ(g.player(1).hit_points, 50);
    }
  }
}

TEST(Attack, HitRollThenDamageRoll) {
  // Dexterity 18: hits while r = floor(draw * 50) + 1 is below 18; the damage is
  // floor(second draw * strength).
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    ScriptedMachine s;
    GameState g = fresh_state();
    g.player(1).strength = 23;
    put(g.player(1), 3, 3);
    put(g.player(2), 3, 4);
    s.m().seed = seed;
    attack(s.m(), g, 1, 2);
    Probe p(seed);
    const bool hit = p.below(50) + 1 < 18;
    const int damage = hit ? p.below(23) : 0;
    ASSERT_EQ(g.player(2).hit_points, 50 - damage) << seed;
    ASSERT_EQ(s.m().seed, p.state()) << seed;
    ASSERT_EQ(cells(s.m(), 14, 1, 9), std::string(9, ' '));
  }
}

TEST(Attack, DexterityBoundsAndAHitForNothing) {
  // Dexterity 1 never hits, even on the lowest roll; 60 always hits, even on the highest.
  for (const auto& [dexterity, seed] : {std::pair{1, seed_where([](int r) { return r == 1; })},
                                        std::pair{60, seed_where([](int r) { return r == 50; })}}) {
    ScriptedMachine s;
    GameState g = fresh_state();
    g.player(1).dexterity = static_cast<i16>(dexterity);
    put(g.player(1), 3, 3);
    put(g.player(2), 4, 3);
    s.m().seed = seed;
    attack(s.m(), g, 1, 2);
    EXPECT_EQ(s.m().seed, after_draws(seed, dexterity == 1 ? 1 : 2)) << dexterity;
    if (dexterity == 1) {
      EXPECT_EQ(g.player(2).hit_points, 50);
    }
  }
  // A hit whose damage draw floors to 0 changes nothing.
  const std::uint32_t seed = seed_where([](int r) { return r < 18; }, 18, 0);
  ScriptedMachine s;
  GameState g = fresh_state();
  put(g.player(1), 3, 3);
  put(g.player(2), 4, 3);
  s.m().seed = seed;
  attack(s.m(), g, 1, 2);
  EXPECT_EQ(s.m().seed, after_draws(seed, 2));
  EXPECT_EQ(g.player(2).hit_points, 50);
}

TEST(Traps, DetectorsAreUsedUpOneATimeWithoutDraws) {
  ScriptedMachine s;
  GameState g = fresh_state();
  g.player(1).detectors = 2;
  g.trap_count = 3;
  g.traps[1] = {4, 4, 0};
  g.traps[2] = {6, 6, 0};
  g.traps[3] = {8, 8, 0};
  s.m().seed = 55;
  for (int i = 1; i <= 2; ++i) {
    put(g.player(1), g.traps[static_cast<std::size_t>(i)].row,
        g.traps[static_cast<std::size_t>(i)].col);
    platform::locate(s.m(), 14, 1);
    platform::print(s.m(), std::string(20, '#'));
    check_traps(s.m(), g);
    EXPECT_EQ(g.traps[static_cast<std::size_t>(i)].revealed, 1);
    EXPECT_EQ(g.player(1).detectors, 2 - i);
    EXPECT_EQ(g.player(1).hit_points, 50);
    EXPECT_EQ(cells(s.m(), 14, 1, 17), trap_safe + "#");
    for (int col = 1; col <= 9; ++col) EXPECT_EQ(s.attribute(14, col), 0x04);
    for (int col = 10; col <= 16; ++col) EXPECT_EQ(s.attribute(14, col), 0x02);
    EXPECT_EQ(g.message_timer, 100);
  }
  EXPECT_EQ(s.m().seed, 55u);
  EXPECT_EQ(g.traps[3].revealed, 0);

  // Without a detector: the escape roll, and a second draw for the damage when it fails.
  put(g.player(1), 8, 8);
  g.message_timer = 3;
  const std::uint32_t seed = seed_where([](int r) { return r > 18; }, 15);
  s.m().seed = seed;
  check_traps(s.m(), g);
  Probe p(seed);
  p.draw();
  EXPECT_EQ(g.player(1).hit_points, 50 - p.below(15));
  EXPECT_EQ(s.m().seed, p.state());
  EXPECT_EQ(g.player(1).detectors, 0);
  EXPECT_EQ(g.message_timer, 100);
  EXPECT_EQ(cells(s.m(), 14, 1, 9), "TRAP!!!  ");
}

TEST(Traps, HighDexterityEscapesButTheTrapIsRevealed) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    ScriptedMachine s;
    GameState g = fresh_state();
    g.player(2).dexterity = 50;
    g.trap_count = 1;
    g.traps[1] = {7, 7, 0};
    put(g.player(2), 7, 7);
    s.m().seed = seed;
    check_traps(s.m(), g);
    ASSERT_EQ(g.player(2).hit_points, 50);
    ASSERT_EQ(g.traps[1].revealed, 1);
    ASSERT_EQ(s.m().seed, after_draws(seed, 1));
    ASSERT_EQ(cells(s.m(), 14, 1, 9), "TRAP!!!  ");
  }
}

TEST(Traps, ARevealedTrapIsHarmlessAndBothPlayersSpringAHiddenOne) {
  ScriptedMachine s;
  GameState g = fresh_state();
  g.trap_count = 2;
  g.traps[1] = {7, 7, 1};
  g.traps[2] = {9, 9, 0};
  put(g.player(1), 7, 7);
  put(g.player(2), 7, 7);
  s.m().seed = 77;
  check_traps(s.m(), g);
  EXPECT_EQ(s.m().seed, 77u);
  EXPECT_EQ(g.message_timer, 0);
  EXPECT_EQ(cells(s.m(), 14, 1, 9), std::string(9, ' '));

  // Both on the hidden trap: player one springs it first (its detector), then player two.
  put(g.player(1), 9, 9);
  put(g.player(2), 9, 9);
  g.player(1).detectors = 1;
  g.player(2).dexterity = 60;
  check_traps(s.m(), g);
  EXPECT_EQ(g.player(1).detectors, 0);
  EXPECT_EQ(s.m().seed, after_draws(77, 1));  // player two's escape roll
  EXPECT_EQ(cells(s.m(), 14, 1, 16), trap_safe);
}

TEST(Snares, StunOnlyWhenFreeAndOnASnare) {
  GameState g = fresh_state();
  set_list(g.snares, g.snare_count, {{3, 3}, {4, 4}});
  put(g.player(1), 4, 4);
  put(g.player(2), 3, 3);
  g.player(2).stun = 3;
  check_snares(g);
  EXPECT_EQ(g.player(1).stun, 5);
  EXPECT_EQ(g.player(2).stun, 3);  // the running count is kept
  g.player(2).stun = 0;
  g.snare_count = 1;
  put(g.player(1), 5, 5);
  g.player(1).stun = 0;
  check_snares(g);
  EXPECT_EQ(g.player(2).stun, 5);
  EXPECT_EQ(g.player(1).stun, 0);
}

// A stun of 5 ignores the player's keys on the next four passes; the fifth acts.
TEST(Snares, StunRunsOutAfterFivePassesWithOrWithoutKeys) {
  ScriptedMachine s("d{idle}a{idle}aa");
  GameState g = fresh_state();
  set_list(g.snares, g.snare_count, {{5, 6}});
  put(g.player(1), 5, 5);
  put(g.player(2), 9, 30);
  MatchResult r;
  match_pass(s.m(), g, r, unexpected_menu);  // onto the snare
  EXPECT_EQ(g.player(1).stun, 5);
  EXPECT_EQ(g.player(1).col, 6);
  for (int pass = 1; pass <= 4; ++pass) {
    match_pass(s.m(), g, r, unexpected_menu);
    EXPECT_EQ(g.player(1).col, 6) << pass;
    EXPECT_EQ(g.player(1).stun, 5 - pass) << pass;
    // A pass without a key: the player on the snare is seen as the snare.
    if (pass == 1) {
      EXPECT_EQ(s.glyph(5, 6), glyph::snare);
    }
  }
  match_pass(s.m(), g, r, unexpected_menu);
  EXPECT_EQ(g.player(1).col, 5);
  EXPECT_EQ(g.player(1).stun, 0);
}

TEST(Warps, WarpActsBeforeTrapsInOnePass) {
  // The seed's first square is where the warp throws player one; a trap lies there.
  const std::uint32_t seed = 2024;
  Probe p(seed);
  const Square landing = p.square();
  ASSERT_FALSE(landing.row == 6 && landing.col == 6);
  ASSERT_FALSE(landing.row == 11 && landing.col == 41);
  ScriptedMachine s("{idle}");
  GameState g = fresh_state();
  set_list(g.warps, g.warp_count, {{6, 6}});
  g.trap_count = 2;
  g.traps[1] = {6, 6, 0};  // under the warp: never reached
  g.traps[2] = {landing.row, landing.col, 0};
  g.player(1).detectors = 1;
  put(g.player(1), 6, 6);
  put(g.player(2), 11, 41);
  s.m().seed = seed;
  MatchResult r;
  match_pass(s.m(), g, r, unexpected_menu);
  EXPECT_TRUE(same_square(g.player(1), landing));
  EXPECT_EQ(g.traps[1].revealed, 0);
  EXPECT_EQ(g.traps[2].revealed, 1);
  EXPECT_EQ(g.player(1).detectors, 0);
  EXPECT_EQ(cells(s.m(), 14, 1, 16), trap_safe);
  EXPECT_EQ(g.player(1).prev_row, 6);  // nothing else moved it
}

TEST(Warps, BothPlayersOnOneWarpAreThrownPlayerOneFirst) {
  const std::uint32_t seed = 31337;
  Probe p(seed);
  const Square first = p.square(), second = p.square();
  ScriptedMachine s;
  GameState g = fresh_state();
  set_list(g.warps, g.warp_count, {{6, 6}});
  put(g.player(1), 6, 6);
  put(g.player(2), 6, 6);
  s.m().seed = seed;
  check_warps(s.m(), g);
  EXPECT_TRUE(same_square(g.player(1), first));
  EXPECT_TRUE(same_square(g.player(2), second));
}

// The trap message stands for 99 more key presses and goes with the 100th; a miss
// printed while the timer is 0 goes with the very next key.
TEST(MessageRow, TrapMessageLastsOneHundredKeysMissOne) {
  std::string script = "d";
  for (int i = 0; i < 100; ++i) script += 'e';
  script += "zc";
  ScriptedMachine s(script);
  GameState g = fresh_state();
  g.trap_count = 1;
  g.traps[1] = {5, 6, 0};
  g.player(1).dexterity = 60;
  put(g.player(1), 5, 5);
  put(g.player(2), 10, 30);
  MatchResult r;
  match_pass(s.m(), g, r, unexpected_menu);  // "d": onto the trap
  for (int key = 1; key <= 100; ++key) {
    match_pass(s.m(), g, r, unexpected_menu);  // springs on the first of these passes
    EXPECT_EQ(cells(s.m(), 14, 1, 9), key < 100 ? "TRAP!!!  " : std::string(9, ' ')) << key;
  }
  EXPECT_EQ(g.message_timer, 0);
  match_pass(s.m(), g, r, unexpected_menu);  // "z" from afar
  EXPECT_EQ(cells(s.m(), 14, 1, 9), missed);
  match_pass(s.m(), g, r, unexpected_menu);  // "c"
  EXPECT_EQ(cells(s.m(), 14, 1, 9), std::string(9, ' '));
}

TEST(Attack, ThroughTheMatchLoopEndsTheMatchOnTheNextPass) {
  // Player two at 1 hit point; player one strikes from the square above.
  const std::uint32_t seed = seed_where([](int r) { return r < 60; }, 30, 5);
  ScriptedMachine s("z{idle}");
  GameState g = fresh_state();
  g.player(1).dexterity = 60;
  g.player(1).strength = 30;
  g.player(2).hit_points = 1;
  put(g.player(1), 4, 9);
  put(g.player(2), 5, 9);
  s.m().seed = seed;
  MatchResult r;
  EXPECT_FALSE(match_pass(s.m(), g, r, unexpected_menu));
  EXPECT_EQ(g.player(2).hit_points, -4);
  EXPECT_EQ(g.last_mover, 1);
  EXPECT_TRUE(match_pass(s.m(), g, r, unexpected_menu));
  EXPECT_EQ(r.outcome, Outcome::match_over);
  EXPECT_EQ(r.winner, 1);
}
