// Soak: many headless matches with random seeds and random keys, checking after every
// pass of the match loop that the state stays sound.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "characters/item_shop.hpp"
#include "characters/stat_allocation.hpp"
#include "match/match_end.hpp"
#include "match/match_loop.hpp"
#include "shell/game_flow.hpp"
#include "shell/main_menu.hpp"
#include "support/harness.hpp"

using namespace match;

namespace {

// Types keys as a pair of reckless players would: mostly steps toward each other and
// attacks, with pauses, restart answers, dialogue answers and now and then the menu
// (left again at once: its exit would end the run). Ends after a number of keys.
class Monkey : public platform::Frontend {
 public:
  // The game is held by reference, not copied, so each step is aimed at where the players stand at
  // that moment. The game must outlive the monkey; the test declares it first for that reason.
  Monkey(std::uint32_t seed, int keys, const GameState& g) : rng_(seed), keys_left_(keys), g_(g) {}
  void present(const platform::Screen&) override {}
  void wait_for_input(Clock::time_point) override {}
  // Each call spends one of the keys left, even an idle poll or the delivery of a pending key.
  // Once none are left, nothing more is typed and closed() turns true, which is what ends the
  // otherwise endless run.
  void take_keys(platform::Keyboard& kb) override {
    if (keys_left_ <= 0) {
      closed_ = true;
      return;
    }
    --keys_left_;
    // A pending key goes out alone and before any new roll, so nothing random can come between the
    // Esc and its Enter.
    if (!pending_.empty()) {
      kb.push(pending_);
      pending_.clear();
      return;
    }
    static const char* const other_keys[] = {"p", "o", "y",  "n", "\r", "\r", "\r", "0", "1", "2",
                                             "x", ",", "\b", "E", "9",  "C",  "3",  "8", "w", "s"};
    // Out of 100: 30 steps for each player, 15 attacks, 5 steps in any direction, 1 Esc, 2 idle
    // polls and 17 from the mixed list, where Enter fills 3 of the 20 places.
    const int roll = pick(100);
    if (roll < 30) {
      kb.push(step_toward(1));
    } else if (roll < 60) {
      kb.push(step_toward(2));
    } else if (roll < 75) {
      kb.push(pick(2) == 0 ? "z" : "1");
    } else if (roll < 80) {
      kb.push(std::string(1, "wasd8246"[pick(8)]));
    } else if (roll == 80) {
      kb.push("\x1B");
      pending_ = "\r";
    } else if (roll < 83) {
      // An idle poll: push nothing.
    } else {
      kb.push(other_keys[pick(static_cast<int>(std::size(other_keys)))]);
    }
  }
  bool closed() const override { return closed_; }
  void beep() override {}
  void finish(const platform::Screen&, int) override {}

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string step_toward(int p) {
    const Player& me = g_.player(p);
    const Player& them = g_.player(other(p));
    // Goes by row only when the rows differ, and tosses a coin when the columns differ too. From
    // row 5, column 10 toward row 5, column 20, player 1 gets "d". On the same cell the answer is
    // still a key, "a" or "4".
    const bool by_row = me.row != them.row && (me.col == them.col || pick(2) == 0);
    if (p == 1) {
      if (by_row) return me.row < them.row ? "s" : "w";
      return me.col < them.col ? "d" : "a";
    }
    if (by_row) return me.row < them.row ? "2" : "8";
    return me.col < them.col ? "6" : "4";
  }

  std::mt19937 rng_;
  int keys_left_;
  const GameState& g_;
  std::string pending_;
  bool closed_ = false;
};

// A failed ASSERT leaves only this function, not its caller, so callers must ask HasFatalFailure()
// afterwards. Hit points have an upper bound here but no lower one.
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
  // The time is looked at only between seeds: a run already begun goes to its end, and a slow
  // machine simply tries fewer seeds.
  const auto stop_at = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int matches = 0;
  for (std::uint32_t seed = 1; seed <= 400 && std::chrono::steady_clock::now() < stop_at; ++seed) {
    GameState g;
    Monkey monkey(seed, 20000, g);
    platform::Machine m;
    m.frontend = &monkey;
    platform::randomize(m, seed * 40503u);
    shell::set_start_values(g);
    for (int p = 1; p <= 2; ++p) {
      g.player(p).name = p == 1 ? "George" : "Martha";
      g.player(p).fg = p == 1 ? 1 : 4;
      g.player(p).glyph = static_cast<i16>(p);
    }
    // The loop has no end of its own. It is left by a return after a failed check, or when the
    // monkey closes, and only the latter may make the result true.
    const bool ended = testing_support::runs_until_script_ends([&] {
      for (;;) {
        shell::new_match(m, g);
        MatchResult result;
        for (;;) {
          check_state(g);
          if (::testing::Test::HasFatalFailure()) return;
          if (match_pass(m, g, result, shell::main_menu)) break;
        }
        if (result.outcome == Outcome::match_over) {
          ++matches;
          end_match(m, g, result.winner, characters::allocate_points);
          characters::item_shop(m, g, 1);
          characters::item_shop(m, g, 2);
          check_state(g);
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    });
    // A broken state stops the whole test at its seed, which is enough to repeat the run.
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "seed " << seed;
    EXPECT_TRUE(ended) << "seed " << seed;
  }
  RecordProperty("matches", matches);
  // Guards against a soak that passes without ever finishing a match.
  EXPECT_GT(matches, 0);
}
