// Bounces, pushes (also against all four frame edges) and walls, directly and through
// the match loop.
#include <gtest/gtest.h>

#include "match/collisions.hpp"
#include "match/match_loop.hpp"
#include "support/harness.hpp"
#include "support/match_fixtures.hpp"

using namespace match;
using namespace testing_support;
using testing_support::ScriptedMachine;

namespace {

struct At {
  int row, col;
};

struct CollisionCase {
  const char* what;
  int last_mover;
  int strength_one, strength_two;
  At one_prev, two_prev;  // saved squares; both players stand on `shared`
  At shared;
  At one_after, two_after;
};

}  // namespace

TEST(ResolveCollision, BouncesAndPushes) {
  const CollisionCase cases[] = {
      // Player two steps west onto player one.
      {"stronger pushes one on", 2, 18, 20, {5, 10}, {5, 11}, {5, 10}, {5, 9}, {5, 10}},
      {"equal strength bounces", 2, 18, 18, {5, 10}, {5, 11}, {5, 10}, {5, 10}, {5, 11}},
      {"weaker bounces", 2, 20, 18, {5, 10}, {5, 11}, {5, 10}, {5, 10}, {5, 11}},
      // Player one steps south onto player two.
      {"player one pushes south", 1, 30, 18, {4, 20}, {5, 20}, {5, 20}, {5, 20}, {6, 20}},
      {"player one pushes north", 1, 30, 18, {6, 20}, {5, 20}, {5, 20}, {5, 20}, {4, 20}},
      {"player one pushes east", 1, 30, 18, {5, 19}, {5, 20}, {5, 20}, {5, 20}, {5, 21}},
      // Against the frame the pusher is set back one square from it.
      {"edge column 41", 2, 18, 20, {5, 41}, {5, 40}, {5, 41}, {5, 41}, {5, 40}},
      {"edge column 2", 2, 18, 20, {5, 2}, {5, 3}, {5, 2}, {5, 2}, {5, 3}},
      {"edge row 2", 2, 18, 20, {2, 9}, {3, 9}, {2, 9}, {2, 9}, {3, 9}},
      {"edge row 11", 1, 20, 18, {10, 9}, {11, 9}, {11, 9}, {10, 9}, {11, 9}},
      // No one has moved yet in the run: both go back to their saved squares.
      {"no mover yet", 0, 30, 18, {3, 3}, {4, 4}, {5, 5}, {3, 3}, {4, 4}},
  };
  for (const auto& c : cases) {
    GameState g = fresh_state();
    g.last_mover = static_cast<i16>(c.last_mover);
    g.player(1).strength = static_cast<i16>(c.strength_one);
    g.player(2).strength = static_cast<i16>(c.strength_two);
    put(g.player(1), c.one_prev.row, c.one_prev.col);
    put(g.player(2), c.two_prev.row, c.two_prev.col);
    for (int p = 1; p <= 2; ++p) {
      g.player(p).row = static_cast<i16>(c.shared.row);
      g.player(p).col = static_cast<i16>(c.shared.col);
    }
    resolve_collision(g);
    EXPECT_EQ(g.player(1).row, c.one_after.row) << c.what;
    EXPECT_EQ(g.player(1).col, c.one_after.col) << c.what;
    EXPECT_EQ(g.player(2).row, c.two_after.row) << c.what;
    EXPECT_EQ(g.player(2).col, c.two_after.col) << c.what;
  }
}

TEST(ResolveCollision, TheOtherPlayerGoesBackFirstEvenWhenPushed) {
  // Player one was warped since the key; player two then walked onto it and pushes
  // it from its saved square, not from where the warp left it.
  GameState g = fresh_state();
  g.last_mover = 2;
  g.player(2).strength = 25;
  put(g.player(1), 6, 6);
  put(g.player(2), 8, 20);
  g.player(1).row = 8, g.player(1).col = 19;
  g.player(2).col = 19;
  resolve_collision(g);
  EXPECT_EQ(g.player(1).row, 5);  // back to (6, 6), then away from (8, 20): row 6 < 8
  EXPECT_EQ(g.player(1).col, 6);
  EXPECT_EQ(g.player(2).row, 8);
  EXPECT_EQ(g.player(2).col, 19);
}

TEST(PushPlayer, SameSquareAsThePusherStaysAndEdgeRulesRunInOrder) {
  GameState g = fresh_state();
  put(g.player(1), 5, 5);
  put(g.player(2), 7, 7);
  push_player(g, 1, 2, 5, 5);  // nowhere to be pushed from
  EXPECT_EQ(g.player(1).row, 5);
  EXPECT_EQ(g.player(1).col, 5);
  EXPECT_EQ(g.player(2).row, 7);
  // Pushed north out of row 2: only the rows of both change.
  put(g.player(1), 2, 30);
  push_player(g, 1, 2, 3, 30);
  EXPECT_EQ(g.player(1).row, 2);
  EXPECT_EQ(g.player(2).row, 3);
  EXPECT_EQ(g.player(2).col, 7);
}

TEST(CheckWalls, PutsBackOnTheSavedSquareAndClearsStun) {
  GameState g = fresh_state();
  set_list(g.walls, g.wall_count, {{9, 9}, {5, 8}});
  put(g.player(1), 5, 7);
  g.player(1).col = 8;  // walked east into the wall
  g.player(1).stun = 2;
  put(g.player(2), 9, 10);
  check_walls(g);
  EXPECT_EQ(g.player(1).col, 7);
  EXPECT_EQ(g.player(1).stun, 0);
  EXPECT_EQ(g.player(2).col, 10);
  // Entries above the count are not walls.
  g.wall_count = 1;
  g.player(1).col = 8;
  check_walls(g);
  EXPECT_EQ(g.player(1).col, 8);
}

// Through the match loop: player two (strength 20) pushes a stunned player one onto a
// wall. The wall holds it there, and the next pass with a key clears its stun.
TEST(CollisionsInTheMatchLoop, PushOntoAWallHoldsThePlayerAndClearsItsStun) {
  ScriptedMachine s("4e{idle}w");
  GameState g = fresh_state();
  g.player(2).strength = 20;
  put(g.player(1), 5, 9);
  put(g.player(2), 5, 10);
  g.player(1).stun = 9;
  set_list(g.walls, g.wall_count, {{5, 8}});
  MatchResult r;

  match_pass(s.m(), g, r, unexpected_menu);  // "4": player two steps onto player one
  EXPECT_EQ(g.player(2).col, 9);
  EXPECT_EQ(g.last_mover, 2);
  EXPECT_EQ(g.player(1).stun, 8);

  match_pass(s.m(), g, r,
             unexpected_menu);  // pushed onto the wall; "e" then puts it back on that square
  EXPECT_EQ(g.player(1).row, 5);
  EXPECT_EQ(g.player(1).col, 8);
  EXPECT_EQ(g.player(2).col, 9);
  EXPECT_EQ(g.player(1).stun, 0);

  match_pass(s.m(), g, r, unexpected_menu);  // no key: the wall is drawn over the player
  EXPECT_EQ(s.glyph(5, 8), glyph::wall);
  EXPECT_EQ(s.glyph(5, 9), glyph::player_two);

  match_pass(s.m(), g, r, unexpected_menu);  // "w": it walks off by itself
  EXPECT_EQ(g.player(1).row, 4);
  EXPECT_EQ(g.player(1).col, 8);
}

TEST(CollisionsInTheMatchLoop, WalkingIntoAWallOrTheFrameGoesNowhere) {
  ScriptedMachine s("dd4");
  GameState g = fresh_state();
  put(g.player(1), 5, 7);
  put(g.player(2), 11, 2);
  set_list(g.walls, g.wall_count, {{5, 8}});
  MatchResult r;
  match_pass(s.m(), g, r, unexpected_menu);
  EXPECT_EQ(g.player(1).col, 7);
  match_pass(s.m(), g, r, unexpected_menu);
  EXPECT_EQ(g.player(1).col, 7);
  match_pass(s.m(), g, r, unexpected_menu);
  EXPECT_EQ(g.player(2).col, 2);
  EXPECT_EQ(g.last_mover, 2);
}
