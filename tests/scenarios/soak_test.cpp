// Soak: many headless matches with random seeds and random keys, checking after every
// pass of the match loop that the state stays sound.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "../unit/harness.hpp"
#include "characters/item_shop.hpp"
#include "match/match_end.hpp"
#include "match/match_loop.hpp"
#include "shell/game_flow.hpp"

using namespace match;

namespace {

// Mostly match keys, some answers for the dialogues, and now and then the menu.
std::string random_script(std::mt19937& rng, int length) {
  static const char* const keys[] = {"w", "a", "s", "d", "z", "Z", "8", "2", "4", "6", "1", "1",
                                     "z", "d", "4", "p", "o", "y", "n", "{enter}", "{enter}",
                                     "0", "1", "2", "x", ",", "{bs}", "{idle:3}", "{up}", "E", "9"};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(keys)) - 1);
  std::uniform_int_distribution<int> rare(0, 400);
  std::string script;
  for (int i = 0; i < length; ++i) script += rare(rng) == 0 ? "{esc}" : keys[pick(rng)];
  return script;
}

void check_state(const GameState& g) {
  for (int p = 1; p <= 2; ++p) {
    const Player& pl = g.player(p);
    ASSERT_GE(pl.row, arena::first_row);
    ASSERT_LE(pl.row, arena::last_row);
    ASSERT_GE(pl.col, arena::first_col);
    ASSERT_LE(pl.col, arena::last_col);
    ASSERT_LE(pl.hit_points, pl.max_hit_points);
    ASSERT_GE(pl.stun, 0);
    ASSERT_LE(pl.stun, 5);
    ASSERT_GE(pl.credits, 0);
    ASSERT_GE(pl.detectors, 0);
  }
  ASSERT_LE(g.snare_count, counts::snare_cap);
  ASSERT_LE(g.wall_count, counts::wall_cap);
  ASSERT_LE(g.warp_count, counts::warp_cap);
  ASSERT_LE(g.trap_count, counts::trap_cap);
  ASSERT_GE(g.games_completed, 0);
  ASSERT_GE(g.message_timer, 0);
  ASSERT_LE(g.message_timer, 100);
}

}  // namespace

TEST(Soak, RandomMatchesKeepTheStateSound) {
  const auto stop_at = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int matches = 0;
  for (std::uint32_t seed = 1; seed <= 400 && std::chrono::steady_clock::now() < stop_at; ++seed) {
    std::mt19937 rng(seed);
    testing_support::ScriptedMachine s(random_script(rng, 3000));
    platform::randomize(s.m(), seed * 40503u);
    GameState g;
    shell::set_start_values(g);
    for (int p = 1; p <= 2; ++p) {
      g.player(p).name = p == 1 ? "George" : "Martha";
      g.player(p).fg = p == 1 ? 1 : 4;
      g.player(p).glyph = p;
      // Frail, strong and deft fighters, so that random keys finish matches.
      g.player(p).max_hit_points = g.player(p).hit_points = 6;
      g.player(p).strength = 40;
      g.player(p).dexterity = 45;
    }
    const bool ended = testing_support::runs_until_script_ends([&] {
      for (;;) {
        shell::new_match(s.m(), g);
        MatchResult result;
        for (;;) {
          check_state(g);
          if (::testing::Test::HasFatalFailure()) return;
          if (match_pass(s.m(), g, result)) break;
        }
        if (result.outcome == Outcome::match_over) {
          ++matches;
          end_match(s.m(), g, result.winner);
          characters::item_shop(s.m(), g, 1);
          characters::item_shop(s.m(), g, 2);
          check_state(g);
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    });
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "seed " << seed;
    EXPECT_TRUE(ended) << "seed " << seed;
  }
  RecordProperty("matches", matches);
}
