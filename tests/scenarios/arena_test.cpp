// The arena screen, object placement and its retry rules, redrawing, random squares.
#include <gtest/gtest.h>

#include "match/arena.hpp"
#include "shell/game_flow.hpp"
#include "support/harness.hpp"
#include "support/match_fixtures.hpp"

using namespace match;
using namespace testing_support;
using testing_support::ScriptedMachine;

namespace {

// The first seed (from 1) whose first square is (row, col).
std::uint32_t seed_whose_first_square_is(int row, int col) {
  // There is no upper limit on the search, so the square asked for must lie in rows 2-11 and
  // columns 2-41. No seed gives a square outside them, and the loop would not end.
  for (std::uint32_t seed = 1;; ++seed) {
    Probe p(seed);
    const Square s = p.square();
    if (s.row == row && s.col == col) return seed;
  }
}

// These are the squares draw_arena puts the players on, (2, 2) and (11, 41). Walls, warps and
// traps are expected to draw again when they hit one, while snares may stay there.
bool is_start(const Square& s) {
  return (s.row == 2 && s.col == 2) || (s.row == 11 && s.col == 41);
}

}  // namespace

TEST(DrawArena, FrameLegendAndStartSquares) {
  ScriptedMachine s;
  GameState g = fresh_state();
  // Both players begin away from their start squares, so the positions checked at the end can only
  // come from draw_arena.
  put(g.player(1), 7, 7);
  put(g.player(2), 8, 8);
  platform::locate(s.m(), 20, 1);
  platform::print(s.m(), "left over");
  draw_arena(s.m(), g);

  EXPECT_EQ(s.row(1), "╒════════════════════════════════════════╗  CONTROLS   PL 1   PL 2");
  EXPECT_EQ(s.row(2), "│········································║  -=-=-=-=-=-=-=-=-=-=-=-");
  EXPECT_EQ(s.row(11), "│········································║   PAUSE         <P>");
  EXPECT_EQ(s.row(12), "└────────────────────────────────────────╜   RESET CURR");
  EXPECT_EQ(s.row(13), "                                               GAME        <O>");
  const char* legend[] = {
      "CONTROLS   PL 1   PL 2", "-=-=-=-=-=-=-=-=-=-=-=-", " NORTH      <W>    <8>",
      " SOUTH      <S>    <2>", " EAST       <D>    <6>",  " WEST       <A>    <4>",
      " ATTACK     <Z>    <1>", " USE POTION <E>    <9>",  " USE WAND   <C>    <3>",
      " QUIT         <ESC>  ",  " PAUSE         <P>",      " RESET CURR",
      "   GAME        <O>"};
  // The legend starts at column 45, and one cell more than the text is read, so leftovers right
  // after it would fail. " RESET CURR" has 11 characters: columns 45-55 are coloured and column 56
  // must be blank.
  for (int row = 1; row <= 13; ++row) {
    const std::string text = legend[row - 1];
    EXPECT_EQ(cells(s.m(), row, 45, static_cast<int>(text.size()) + 1), text + " ") << row;
    for (int col = 45; col < 45 + static_cast<int>(text.size()); ++col)
      EXPECT_EQ(s.attribute(row, col), 0x0A) << row << "," << col;
  }
  // Frame and floor share one attribute, so a single sweep over rows 1-12 and columns 1-42 covers
  // both.
  for (int row = 1; row <= 12; ++row)
    for (int col = 1; col <= 42; ++col) EXPECT_EQ(s.attribute(row, col), 0x08);
  // Cleared in bright white on black; no objects and no players drawn.
  EXPECT_EQ(s.row(20), "");
  EXPECT_EQ(s.attribute(20, 1), 0x0F);
  EXPECT_EQ(s.glyph(2, 2), glyph::floor);
  EXPECT_EQ(g.player(1).row, 2);
  EXPECT_EQ(g.player(1).col, 2);
  EXPECT_EQ(g.player(2).row, 11);
  EXPECT_EQ(g.player(2).col, 41);
  EXPECT_EQ(s.m().seed, 0u);  // draws nothing
}

TEST(RandomArenaSquare, RowFromTheFirstDrawThenColumn) {
  // Seeds where the row and column draws, swapped, would give another square.
  for (std::uint32_t seed : {1u, 77u, 12345u, 16777215u}) {
    // The machine and the probe start from the same seed. The probe's two draws therefore predict
    // the square: draws of 0.5 and 0.25 would give row 5 + 2 = 7 and column 10 + 2 = 12.
    ScriptedMachine s;
    s.m().seed = seed;
    Probe p(seed);
    const double first = p.draw(), second = p.draw();
    const Square sq = random_arena_square(s.m());
    EXPECT_EQ(sq.row, static_cast<int>(std::floor(first * 10)) + 2) << seed;
    EXPECT_EQ(sq.col, static_cast<int>(std::floor(second * 40)) + 2) << seed;
    // Equal states afterwards show that one square costs exactly two draws. The draw counts in the
    // placement tests rest on this.
    EXPECT_EQ(s.m().seed, p.state());
  }
}

TEST(Placement, SnareMayFallOnAStartSquareWallWarpAndTrapDrawAgain) {
  const std::uint32_t seed = seed_whose_first_square_is(2, 2);
  Probe p(seed);
  // The first square is known to be (2, 2), so it is dropped. The next one is where an object must
  // land if it refuses the start square.
  p.square();
  const Square second = p.square();
  {
    ScriptedMachine s;
    GameState g = fresh_state();
    s.m().seed = seed;
    place_snares(s.m(), g, 1);
    EXPECT_EQ(g.snares[1].row, 2);
    EXPECT_EQ(g.snares[1].col, 2);
    EXPECT_EQ(s.glyph(2, 2), glyph::snare);
    EXPECT_EQ(s.attribute(2, 2), 0x02);
    // Two draws mean one square, taken without a retry.
    EXPECT_EQ(s.m().seed, after_draws(seed, 2));
  }
  for (int kind = 0; kind < 3; ++kind) {
    ScriptedMachine s;
    GameState g = fresh_state();
    s.m().seed = seed;
    if (kind == 0) place_walls(s.m(), g, 1);
    if (kind == 1) place_warps(s.m(), g, 1);
    if (kind == 2) {
      // Set beforehand so that the check for 0 below shows place_traps hides a trap it places,
      // even in an entry that was revealed before.
      g.traps[1].revealed = 1;
      place_traps(s.m(), g, 1);
    }
    const Square got = kind == 0   ? g.walls[1]
                       : kind == 1 ? g.warps[1]
                                   : Square{g.traps[1].row, g.traps[1].col};
    EXPECT_TRUE(same_square(got, second)) << kind;
    // Four draws are two squares: the refused start square and the one accepted.
    EXPECT_EQ(s.m().seed, after_draws(seed, 4)) << kind;
    EXPECT_EQ(g.traps[1].revealed, 0);
  }
  // Player two's start square is refused as well.
  const std::uint32_t seed_two = seed_whose_first_square_is(11, 41);
  ScriptedMachine s;
  GameState g = fresh_state();
  s.m().seed = seed_two;
  place_walls(s.m(), g, 1);
  EXPECT_EQ(s.m().seed, after_draws(seed_two, 4));
}

TEST(Placement, WallsAvoidSnaresWarpsAvoidWallsButNotSnares) {
  const std::uint32_t seed = 4242;
  Probe p(seed);
  const Square first = p.square();
  const Square second = p.square();
  // If either square were a start square, a retry could come from that rule instead of the one
  // tested here, so the seed must avoid both.
  ASSERT_FALSE(is_start(first));
  ASSERT_FALSE(is_start(second));
  {
    ScriptedMachine s;
    GameState g = fresh_state();
    // The blocking snare is the second entry, so a search that looked only at the first would let
    // the wall land on it.
    set_list(g.snares, g.snare_count, {{3, 3}, first});
    s.m().seed = seed;
    place_walls(s.m(), g, 1);
    EXPECT_TRUE(same_square(g.walls[1], second));
    EXPECT_EQ(s.glyph(second.row, second.col), glyph::wall);
    EXPECT_EQ(s.attribute(second.row, second.col), 0x0F);
  }
  {
    ScriptedMachine s;
    GameState g = fresh_state();
    // One run covers both rules: the wall refuses the first square, and the snare must not refuse
    // the second.
    set_list(g.walls, g.wall_count, {first});
    set_list(g.snares, g.snare_count, {second});
    s.m().seed = seed;
    place_warps(s.m(), g, 1);
    EXPECT_TRUE(same_square(g.warps[1], second));  // on the snare: allowed
    EXPECT_EQ(s.glyph(second.row, second.col), glyph::warp);
    EXPECT_EQ(s.attribute(second.row, second.col), 0x0C);
  }
  {
    // Walls are tested against snares in use only, not against entries above the count.
    ScriptedMachine s;
    GameState g = fresh_state();
    g.snares[1] = first;
    g.snare_count = 0;
    s.m().seed = seed;
    place_walls(s.m(), g, 1);
    EXPECT_TRUE(same_square(g.walls[1], first));
  }
}

TEST(Placement, ObjectsOfOneKindMayShareASquare) {
  // Two squares in a row agree about once in 400 seeds, as the arena has 10 x 40 of them. A start
  // square is passed over because walls and warps would refuse it and use up further draws.
  std::uint32_t seed = 1;
  for (;; ++seed) {
    Probe p(seed);
    const Square a = p.square(), b = p.square();
    if (same_square(a, b) && !is_start(a)) break;
  }
  for (int kind = 0; kind < 3; ++kind) {
    ScriptedMachine s;
    GameState g = fresh_state();
    s.m().seed = seed;
    if (kind == 0) place_snares(s.m(), g, 2);
    if (kind == 1) place_walls(s.m(), g, 2);
    if (kind == 2) place_warps(s.m(), g, 2);
    const auto& list = kind == 0 ? g.snares : kind == 1 ? g.walls : g.warps;
    EXPECT_TRUE(same_square(list[1], list[2])) << kind;
    // Four draws for two objects: the repeated square was accepted at once.
    EXPECT_EQ(s.m().seed, after_draws(seed, 4)) << kind;
  }
}

// Whole matches set up through the program's own new_match, over many seeds.
TEST(Placement, RulesHoldOverManySeedsAtFullCounts) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    ScriptedMachine s;
    GameState g = fresh_state();
    g.games_completed = 3;
    g.snare_count = 30;
    g.wall_count = 30;
    g.warp_count = 10;
    g.trap_count = 10;
    // Every trap starts revealed, so the zeros checked below must come from setting up the match.
    for (auto& t : g.traps) t.revealed = 1;
    s.m().seed = seed;
    shell::new_match(s.m(), g);
    for (int i = 1; i <= 30; ++i) {
      const Square& w = g.walls[static_cast<std::size_t>(i)];
      ASSERT_FALSE(is_start(w)) << seed;
      for (int j = 1; j <= 30; ++j)
        ASSERT_FALSE(same_square(w, g.snares[static_cast<std::size_t>(j)])) << seed;
    }
    // Warps and traps share this loop because both counts are 10. Traps are held only to the start
    // squares here, not to the other objects.
    for (int i = 1; i <= 10; ++i) {
      const Square& v = g.warps[static_cast<std::size_t>(i)];
      ASSERT_FALSE(is_start(v)) << seed;
      for (int j = 1; j <= 30; ++j)
        ASSERT_FALSE(same_square(v, g.walls[static_cast<std::size_t>(j)])) << seed;
      const Trap& t = g.traps[static_cast<std::size_t>(i)];
      ASSERT_FALSE(is_start(Square{t.row, t.col})) << seed;
      ASSERT_EQ(t.revealed, 0);
    }
    // Snares have only the bounds to keep, since they may lie on a start square. Keeping walls and
    // snares apart is the walls' part, so snares have to be placed first.
    for (int i = 1; i <= 30; ++i) {
      const Square& sn = g.snares[static_cast<std::size_t>(i)];
      ASSERT_TRUE(sn.row >= 2 && sn.row <= 11 && sn.col >= 2 && sn.col <= 41) << seed;
    }
    // Traps are not drawn; every placed warp shows (warps come after walls and snares).
    for (int i = 1; i <= 10; ++i)
      ASSERT_EQ(s.glyph(g.warps[static_cast<std::size_t>(i)].row,
                        g.warps[static_cast<std::size_t>(i)].col),
                glyph::warp);
  }
}

TEST(RedrawObjects, KindsInOrderRevealedTrapsOnTopAndOverPlayers) {
  ScriptedMachine s;
  // The arena is not drawn first, so a square that redraw_objects leaves alone still shows a blank
  // in attribute 0x07.
  GameState g = fresh_state();
  set_list(g.snares, g.snare_count, {{2, 2}, {5, 5}, {6, 6}});
  set_list(g.walls, g.wall_count, {{7, 7}});
  set_list(g.warps, g.warp_count, {{5, 5}, {8, 8}});
  g.trap_count = 4;
  g.traps[1] = {5, 5, 1};  // over the warp and the snare
  g.traps[2] = {9, 9, 0};  // hidden
  g.traps[3] = {6, 6, 1};  // over the snare
  g.traps[4] = {10, 10, 1};
  platform::locate(s.m(), 2, 2);
  platform::print(s.m(), "\x01");  // a player on a snare
  // The last argument limits the traps looked at: with 3, the fourth stays undrawn although it is
  // revealed and within trap_count. The snare also covers the player printed at (2, 2), so players
  // must be printed after this call to be seen.
  redraw_objects(s.m(), g, 3);
  auto shows = [&](int r, int c, int glyph, int attribute) {
    EXPECT_EQ(s.glyph(r, c), glyph) << r << "," << c;
    EXPECT_EQ(s.attribute(r, c), attribute) << r << "," << c;
  };
  shows(2, 2, glyph::snare, 0x02);
  shows(5, 5, glyph::trap, 0x07);
  shows(6, 6, glyph::trap, 0x07);
  shows(7, 7, glyph::wall, 0x0F);
  shows(8, 8, glyph::warp, 0x0C);
  shows(9, 9, ' ', 0x07);    // hidden trap: nothing drawn
  shows(10, 10, ' ', 0x07);  // beyond t
  EXPECT_EQ(s.m().seed, 0u);
}

TEST(MoveToRandomSquare, NeverOnASnareOrWallButMayLandOnWarpTrapOrPlayer) {
  // Block the first square the seed gives with a snare, the second with a wall:
  // the player takes the third.
  const std::uint32_t seed = 999;
  Probe p(seed);
  const Square a = p.square(), b = p.square(), c = p.square();
  // The three squares must differ: if the third matched a blocked one it would be refused too, and
  // if the first two matched, the snare and wall rules could not be told apart.
  ASSERT_FALSE(same_square(a, b) || same_square(a, c) || same_square(b, c));
  ScriptedMachine s;
  GameState g = fresh_state();
  set_list(g.snares, g.snare_count, {a});
  set_list(g.walls, g.wall_count, {b});
  // Warp, hidden trap and player two all lie on the third square, so one landing there shows that
  // none of them blocks it.
  set_list(g.warps, g.warp_count, {c});
  g.trap_count = 1;
  g.traps[1] = {c.row, c.col, 0};
  put(g.player(2), c.row, c.col);
  // This sets the saved square as well as the current one, which is why prev_row must still be 2
  // after the move.
  put(g.player(1), 2, 2);
  s.m().seed = seed;
  move_to_random_square(s.m(), g, 1);
  EXPECT_TRUE(same_square(g.player(1), c));
  // Six draws are three squares: one refused for the snare, one for the wall, and the one taken.
  EXPECT_EQ(s.m().seed, after_draws(seed, 6));
  EXPECT_EQ(g.player(1).prev_row, 2);  // only the square changes
  EXPECT_EQ(s.row(c.row), "");         // prints nothing
}
