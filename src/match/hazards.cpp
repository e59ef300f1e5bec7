// Attacks and the arena's hazards: warps throw a player elsewhere, hidden traps wound
// or use up a detector, snares stun. Each draws from the generator only where it says.
#include "match/hazards.hpp"

#include <cmath>

#include "match/arena.hpp"
#include "match/square_lists.hpp"
#include "platform/colours.hpp"

namespace match {

namespace colour = platform::colour;

namespace {

constexpr int message_col = 1;
constexpr int safe_col = 10;
constexpr int trap_message_keys = 100;  // key presses the trap message stays
constexpr int snare_stun = 5;           // passes

// floor(draw * k), the generator's integer in 0 to k - 1.
int draw_below(platform::Machine& m, int k) {
  return static_cast<int>(std::floor(platform::rnd(m) * k));
}

// One of the four squares sharing a side; not diagonal, not the same square.
bool next_to(const Player& a, const Player& d) {
  return (a.col == d.col && (a.row == d.row - 1 || a.row == d.row + 1)) ||
         (a.row == d.row && (a.col == d.col - 1 || a.col == d.col + 1));
}

}  // namespace

// Hits with chance (dexterity - 1) / 50 from a neighbouring square, for 0 to
// strength - 1; from anywhere else only "MISSED!!!" is shown.
void attack(platform::Machine& m, GameState& g, int a, int d) {
  const Player& attacker = g.player(a);
  Player& defender = g.player(d);
  if (!next_to(attacker, defender)) {
    platform::color(m, attacker.fg, attacker.bg);
    platform::locate(m, screen_row::message, message_col);
    platform::print(m, "MISSED!!!");
    return;
  }
  const int roll = draw_below(m, 50) + 1;
  if (roll < attacker.dexterity) add_to(defender.hit_points, -draw_below(m, attacker.strength));
}

// A player may be thrown more than once in a pass: the new square can hold a later warp.
void check_warps(platform::Machine& m, GameState& g) {
  for (int i = 1; i <= g.warp_count && i <= list_room; ++i) {
    const Square& warp = g.warps[static_cast<std::size_t>(i)];
    if (same_square(g.player(1), warp)) move_to_random_square(m, g, 1);
    if (same_square(g.player(2), warp)) move_to_random_square(m, g, 2);
  }
}

// A hidden trap is sprung by each player standing on it, player one first; once
// revealed it never acts again in the match.
void check_traps(platform::Machine& m, GameState& g) {
  for (int i = 1; i <= g.trap_count && i <= list_room; ++i) {
    Trap& trap = g.traps[static_cast<std::size_t>(i)];
    if (trap.revealed == 1) continue;
    for (int p = 1; p <= 2; ++p) {
      if (same_square(g.player(p), trap)) {
        trap.revealed = 1;
        spring_trap(m, g, p);
      }
    }
  }
}

// A detector is used up instead of any harm; without one the player escapes with
// chance dexterity / 50, else loses 0 to 14 hit points.
void spring_trap(platform::Machine& m, GameState& g, int p) {
  Player& pl = g.player(p);
  if (pl.detectors > 0) {
    --pl.detectors;
    platform::color(m, colour::green, colour::black);
    platform::locate(m, screen_row::message, safe_col);
    platform::print(m, "SAFE!!!");
  } else {
    const int roll = draw_below(m, 50) + 1;
    if (roll > pl.dexterity) add_to(pl.hit_points, -draw_below(m, 15));
  }
  platform::color(m, colour::red, colour::black);
  platform::locate(m, screen_row::message, message_col);
  platform::print(m, "TRAP!!!  ");
  g.message_timer = trap_message_keys;
}

// A running stun is not lengthened; a player still on a snare once it has run out is
// stunned again.
// Each player on its own: stunned when not stunned and on any snare.
void check_snares(GameState& g) {
  for (int p = 1; p <= 2; ++p) {
    Player& pl = g.player(p);
    if (pl.stun <= 0 && on_any_square(pl, g.snares, g.snare_count)) pl.stun = snare_stun;
  }
}

}  // namespace match
