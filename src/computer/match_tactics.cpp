// Match tactics: a shortest way around walls (and, from the normal level on, around
// snares and warps), attacks from the squares beside the opponent, pushes onto snares,
// waiting for the opponent to step in first, and the potion and wand at the hard level.
#include "computer/match_tactics.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace computer {
namespace {

constexpr int unreachable = 1 << 20;
// What stepping onto a square costs, in steps: a stun, a throw to anywhere, a trap
// that has sprung (harmless, but best not stood on).
constexpr int snare_price = 15, warp_price = 25, trap_price = 3;
constexpr int buckets = 32;  // distances are kept modulo this, which beats the dearest step
static_assert(warp_price < buckets && snare_price < buckets);
constexpr int row_step[4] = {-1, 1, 0, 0};  // north, south, east, west
constexpr int col_step[4] = {0, 0, 1, -1};

Square step(Square q, int direction) {
  return {q.row + row_step[direction], q.col + col_step[direction]};
}

bool next_to(Square a, Square b) { return std::abs(a.row - b.row) + std::abs(a.col - b.col) == 1; }

// Objects a player standing on them is hidden under.
bool hides(Thing t) {
  return t == Thing::snare || t == Thing::trap || t == Thing::warp || t == Thing::wall;
}

std::size_t at(Square q) { return static_cast<std::size_t>(arena::index(q)); }

}  // namespace

MatchKeys match_keys(int player) {
  // Player one's letters count in either case; a person types them small.
  return player == 1 ? MatchKeys{'w', 's', 'd', 'a', 'z', 'e', 'c'}
                     : MatchKeys{'8', '2', '6', '4', '1', '9', '3'};
}

void MatchTactics::forget() {
  // Every match starts on the same two squares, seen or not (a snare may cover one).
  constexpr Square starts[2] = {{2, 2}, {11, 41}};
  mine_ = starts[me_];
  theirs_ = starts[1 - me_];
  aimed_ = Square{};
  aimed_pass_ = stunned_until_ = their_stun_until_ = 0;
  waiting_since_ = -1;
}

void MatchTactics::update_squares(const ArenaView& view, Time now) {
  const Square seen = view.players[me_];
  if (seen.known()) {
    mine_ = seen;
  } else if (mine_.known() && aimed_.known() && next_to(mine_, aimed_) && arena::inside(aimed_) &&
             hides(view.at(aimed_)) && view.at(aimed_) != Thing::wall) {
    // Stepped onto an object, which now covers the glyph. A snare stuns for five passes.
    mine_ = aimed_;
    if (view.at(mine_) == Thing::snare) stunned_until_ = aimed_pass_ + 5;
  }

  const Square their_seen = view.players[1 - me_];
  if (their_seen.known()) {
    theirs_ = their_seen;
  } else if (theirs_.known() && !hides(view.at(theirs_))) {
    // Hidden: on an object beside the square last seen, a snare the likeliest.
    Square guess = theirs_;
    for (int d = 0; d < 4; ++d) {
      const Square n = step(theirs_, d);
      if (!arena::inside(n) || view.at(n) == Thing::wall || !hides(view.at(n))) continue;
      if (guess == theirs_ || view.at(n) == Thing::snare) guess = n;
    }
    if (guess != theirs_ && view.at(guess) == Thing::snare) their_stun_until_ = now.passes + 3;
    theirs_ = guess;
  }
}

char MatchTactics::go(Square to, Time now) {
  aimed_ = to;
  aimed_pass_ = now.passes;
  if (to.row < mine_.row) return keys_.north;
  if (to.row > mine_.row) return keys_.south;
  return to.col > mine_.col ? keys_.east : keys_.west;
}

char MatchTactics::walker_key(Time now) {
  if (next_to(mine_, theirs_)) return keys_.attack;
  const int rows = theirs_.row - mine_.row, cols = theirs_.col - mine_.col;
  if (rows != 0 && std::abs(rows) >= std::abs(cols))
    return go({mine_.row + (rows > 0 ? 1 : -1), mine_.col}, now);
  return go({mine_.row, mine_.col + (cols >= 0 ? 1 : -1)}, now);
}

char MatchTactics::random_key(Time now, Random& random) {
  const int d = random.below(5);
  return d == 4 ? keys_.attack : go(step(mine_, d), now);
}

void MatchTactics::costs_of(const ArenaView& view, Costs& cost) const {
  const bool careful = level_ >= Level::normal;
  for (int i = 0; i < arena::squares; ++i) {
    int c = 1;
    switch (view.things[static_cast<std::size_t>(i)]) {
      case Thing::wall: c = unreachable; break;
      case Thing::snare: c = careful ? snare_price : 1; break;
      case Thing::warp: c = careful ? warp_price : 1; break;
      case Thing::trap: c = level_ == Level::hard ? trap_price : 1; break;
      default: break;
    }
    cost[static_cast<std::size_t>(i)] = c;
  }
  cost[at(theirs_)] = unreachable;
  cost[at(mine_)] = 1;
}

bool MatchTactics::good_goal(const ArenaView& view, const Costs& cost, Square g) const {
  if (!arena::inside(g) || cost[at(g)] >= unreachable) return false;
  if (level_ < Level::normal) return true;
  if (view.at(g) == Thing::snare) return false;
  // Hard: not where a stronger opponent could push us onto a snare.
  const Square behind{2 * g.row - theirs_.row, 2 * g.col - theirs_.col};
  return !(level_ == Level::hard && view.panel[1 - me_].strength > view.panel[me_].strength &&
           arena::inside(behind) && view.at(behind) == Thing::snare);
}

void MatchTactics::distances_to(const ArenaView& view, const Costs& cost, bool to_warp,
                                Costs& dist) const {
  // Dijkstra from the goals with a bucket for each distance, in fixed arrays.
  std::array<std::int16_t, buckets> head;
  head.fill(-1);
  std::array<std::int16_t, 4 * arena::squares + 8> next_entry, entry_square;
  int entries = 0, pending = 0;
  const auto push = [&](int d, int i) {
    entry_square[static_cast<std::size_t>(entries)] = static_cast<std::int16_t>(i);
    next_entry[static_cast<std::size_t>(entries)] = head[static_cast<std::size_t>(d % buckets)];
    head[static_cast<std::size_t>(d % buckets)] = static_cast<std::int16_t>(entries++);
    ++pending;
  };
  dist.fill(unreachable);
  if (to_warp) {
    for (int i = 0; i < arena::squares; ++i)
      if (view.things[static_cast<std::size_t>(i)] == Thing::warp)
        dist[static_cast<std::size_t>(i)] = 0, push(0, i);
  } else {
    bool any = false;
    for (int pass = 0; pass < 2 && !any; ++pass) {
      for (int d = 0; d < 4; ++d) {
        const Square g = step(theirs_, d);
        // The second try takes any square beside the opponent but a wall.
        if (!(pass == 0 ? good_goal(view, cost, g) : arena::inside(g) && cost[at(g)] < unreachable))
          continue;
        dist[at(g)] = 0;
        push(0, arena::index(g));
        any = true;
      }
    }
  }
  for (int d = 0; pending > 0; ++d) {
    std::int16_t& first = head[static_cast<std::size_t>(d % buckets)];
    while (first >= 0) {
      const int e = first;
      first = next_entry[static_cast<std::size_t>(e)];
      --pending;
      const int i = entry_square[static_cast<std::size_t>(e)];
      if (dist[static_cast<std::size_t>(i)] != d) continue;  // reached more cheaply since
      const Square v = arena::square_of(i);
      const int through = d + cost[static_cast<std::size_t>(i)];
      for (int k = 0; k < 4; ++k) {
        const Square u = step(v, k);
        if (!arena::inside(u) || cost[at(u)] >= unreachable || through >= dist[at(u)]) continue;
        dist[at(u)] = through;
        push(through, arena::index(u));
      }
    }
  }
}

char MatchTactics::move_along(const ArenaView& view, Time now, Random& random) {
  const PanelNumbers& my = view.panel[me_];
  Costs cost, dist;
  costs_of(view, cost);
  distances_to(view, cost, false, dist);
  if (dist[at(mine_)] >= unreachable) {
    // Walled in: the wand, else a warp, else nothing to do but wait.
    if (level_ == Level::hard && my.wands > 0 && now.ms >= items_after_) {
      items_after_ = now.ms + 1500;
      return keys_.wand;
    }
    if (level_ < Level::normal) return random_key(now, random);
    distances_to(view, cost, true, dist);
    if (dist[at(mine_)] >= unreachable) return 0;
  }

  // The best neighbour; ties broken at random.
  Square best{};
  int best_value = unreachable, ties = 0;
  bool beside_goal = false;
  for (int d = 0; d < 4; ++d) {
    const Square n = step(mine_, d);
    if (!arena::inside(n) || cost[at(n)] >= unreachable) continue;
    const int value = cost[at(n)] + dist[at(n)];
    if (dist[at(n)] == 0) beside_goal = true;
    if (value < best_value)
      best = n, best_value = value, ties = 1;
    else if (value == best_value && random.below(++ties) == 0)
      best = n;
  }
  if (!best.known()) return 0;

  // One step from the opponent: let a free opponent step in and take the first blow.
  if (level_ >= Level::normal && beside_goal && now.passes >= their_stun_until_) {
    if (waiting_since_ < 0) waiting_since_ = now.ms, wait_for_ = 300 + random.below(900);
    if (now.ms - waiting_since_ < wait_for_) return 0;
  }
  waiting_since_ = -1;
  return go(best, now);
}

char MatchTactics::decide(const ArenaView& view, Time now, Random& random) {
  update_squares(view, now);
  opponent_strength_ = view.panel[1 - me_].strength;
  if (!mine_.known() || !theirs_.known()) return 0;
  if (level_ == Level::walker) return walker_key(now);

  const PanelNumbers& my = view.panel[me_];
  const PanelNumbers& their = view.panel[1 - me_];
  const bool careful = level_ >= Level::normal;
  if (careful && now.passes < stunned_until_) return 0;  // keys would be lost
  if (level_ == Level::hard && my.potions > 0 && now.ms >= items_after_ &&
      my.hit_points <= std::max(their.strength - 1, 12)) {
    items_after_ = now.ms + 1500;
    return keys_.potion;
  }
  const bool beside = next_to(mine_, theirs_);
  // Easy slips now and then on the way.
  if (level_ == Level::easy && !beside && random.chance(10)) return random_key(now, random);
  if (beside && !(careful && view.at(mine_) == Thing::snare)) {
    waiting_since_ = -1;
    // Stronger: push a free opponent onto a snare behind it.
    const Square behind{2 * theirs_.row - mine_.row, 2 * theirs_.col - mine_.col};
    if (careful && my.strength > their.strength && now.passes >= their_stun_until_ &&
        arena::inside(behind) && view.at(behind) == Thing::snare)
      return go(theirs_, now);
    return keys_.attack;
  }
  return move_along(view, now, random);
}

}  // namespace computer
