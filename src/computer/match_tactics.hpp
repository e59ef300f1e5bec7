// The computer's fight in the arena: what it remembers of the match so far (where the
// players stand while hidden, its own stun) and which of its own keys it presses.
#pragma once

#include <array>

#include "computer/random.hpp"
#include "computer/screen_reading.hpp"

namespace computer {

// walker: the benchmark's baseline, which walks straight at the opponent and attacks.
enum class Level { walker = 0, easy = 1, normal = 2, hard = 3 };

// The time as the player is told it: milliseconds, and passes of the match loop.
struct Time {
  long ms = 0;
  long passes = 0;
};

// One player's keys in a match.
struct MatchKeys {
  char north, south, east, west, attack, potion, wand;
};
MatchKeys match_keys(int player);

class MatchTactics {
 public:
  MatchTactics(int player, Level level)
      : me_(player - 1), level_(level), keys_(match_keys(player)) {}

  // A new match: both players on their start squares, no stun.
  void forget();
  // A key of this player's own to press now, or 0 to wait.
  char decide(const ArenaView& view, Time now, Random& random);
  // The opponent's strength as the panel last showed it (18 before the first match).
  int opponent_strength() const { return opponent_strength_; }

 private:
  using Costs = std::array<int, arena::squares>;

  void update_squares(const ArenaView& view, Time now);
  // The movement key towards a neighbouring square, remembered as aimed at.
  char go(Square to, Time now);
  char walker_key(Time now);
  char random_key(Time now, Random& random);
  char move_along(const ArenaView& view, Time now, Random& random);
  // The price of stepping onto each square; walls and the opponent cannot be entered.
  void costs_of(const ArenaView& view, Costs& cost) const;
  bool good_goal(const ArenaView& view, const Costs& cost, Square g) const;
  // From every square, the cheapest way to a goal: a square beside the opponent, or a warp.
  void distances_to(const ArenaView& view, const Costs& cost, bool to_warp, Costs& dist) const;

  int me_;  // 0 for player one, 1 for player two
  Level level_;
  MatchKeys keys_;
  Square mine_, theirs_;    // best guesses, also while hidden under an object
  Square aimed_;            // the square the last movement key aimed at
  long aimed_pass_ = 0;     // the pass that key was pressed in
  long stunned_until_ = 0;  // passes: own keys act again from this one
  long their_stun_until_ = 0;
  long waiting_since_ = -1;  // ms: waiting one step from the opponent
  long wait_for_ = 0;
  long items_after_ = 0;  // ms: no potion or wand before this
  int opponent_strength_ = 18;
};

}  // namespace computer
