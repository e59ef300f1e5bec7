// The computer's screen reading against the match screens the game itself draws: its
// copy of the arena's and the panel's geometry must not drift from the game's. Real
// matches run headless from seeds, and at every key poll what read_arena finds on the
// screen is compared with the game state the screen was drawn from.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "computer/screen_reading.hpp"
#include "match/game_state.hpp"
#include "match/match_loop.hpp"
#include "shell/game_flow.hpp"
#include "support/match_fixtures.hpp"

namespace {

using computer::Thing;
using match::GameState;

// The same screen map in both: the reader keeps its own copy so that it needs no game
// header.
static_assert(computer::arena::first_row == match::arena::first_row);
static_assert(computer::arena::last_row == match::arena::last_row);
static_assert(computer::arena::first_col == match::arena::first_col);
static_assert(computer::arena::last_col == match::arena::last_col);

// The square as the game drew it: the floor, then both players, then the objects over
// them (a sprung trap only), in the game's order.
struct DrawnArena {
  std::array<Thing, computer::arena::squares> things{};
  explicit DrawnArena(const GameState& g) {
    things.fill(Thing::floor);
    put(g.player(1), Thing::player_one);
    put(g.player(2), Thing::player_two);
    for (int i = 1; i <= g.snare_count; ++i)
      put(g.snares[static_cast<std::size_t>(i)], Thing::snare);
    for (int i = 1; i <= g.wall_count; ++i) put(g.walls[static_cast<std::size_t>(i)], Thing::wall);
    for (int i = 1; i <= g.warp_count; ++i) put(g.warps[static_cast<std::size_t>(i)], Thing::warp);
    for (int i = 1; i <= g.trap_count; ++i) {
      const match::Trap& t = g.traps[static_cast<std::size_t>(i)];
      if (t.revealed == 1) put(t, Thing::trap);
    }
  }
  template <typename At>
  void put(const At& at, Thing t) {
    things[static_cast<std::size_t>(computer::arena::index({at.row, at.col}))] = t;
  }
  Thing at(computer::Square q) const {
    return things[static_cast<std::size_t>(computer::arena::index(q))];
  }
};

// Both players' keys, typed at random with a seeded generator of the test's own; most
// of them move a player towards the other, so that they meet, push and fight.
class Checker : public platform::KeySource {
 public:
  Checker(const GameState& drawn, const GameState& now, std::uint32_t seed)
      : drawn_(drawn), now_(now), state_(seed) {}

  void poll(const platform::Screen& m, platform::Keyboard& keyboard) override {
    ++polls;
    check(m.text);
    const unsigned r = next() % 20;
    if (r < 3) return;  // no key this pass
    const int p = 1 + static_cast<int>(next() % 2);
    keyboard.push(std::string(1, key_for(p, r)));
  }

  int polls = 0;
  int failures = 0;
  int hidden_players = 0;
  int met = 0;  // polls with both players drawn on one square

 private:
  unsigned next() {
    state_ = state_ * 1103515245u + 12345u;
    return state_ >> 16;
  }

  char key_for(int p, unsigned r) {
    static constexpr const char* keys[3] = {"", "wsadzec",
                                            "8246193"};  // n s w e attack potion wand
    const match::Player& me = now_.player(p);
    const match::Player& them = now_.player(match::other(p));
    if (r == 3) return keys[p][4];
    if (r == 4 && next() % 8 == 0) return keys[p][5 + next() % 2];
    if (r < 14) {  // towards the other player
      if (them.row != me.row && (them.col == me.col || next() % 2 == 0))
        return keys[p][them.row < me.row ? 0 : 1];
      return keys[p][them.col < me.col ? 2 : 3];
    }
    return keys[p][next() % 4];
  }

  void check(const platform::TextScreen& s) {
    if (failures > 5) return;  // the first few are enough to see a drift
    const std::string at = "poll " + std::to_string(polls);
    auto fail = [&](const std::string& what) {
      ++failures;
      ADD_FAILURE() << at << ": " << what;
    };
    if (computer::classify(s) != computer::Screen::match) return fail("not read as the match");
    computer::ArenaView view;
    computer::read_arena(s, view);
    const DrawnArena drawn(drawn_);
    if (match::same_square(drawn_.player(1), drawn_.player(2))) ++met;
    for (int i = 0; i < computer::arena::squares; ++i) {
      const computer::Square q = computer::arena::square_of(i);
      if (view.at(q) != drawn.at(q))
        return fail("square " + std::to_string(q.row) + "," + std::to_string(q.col) + " reads " +
                    std::to_string(static_cast<int>(view.at(q))) + ", drawn " +
                    std::to_string(static_cast<int>(drawn.at(q))));
    }
    for (int p = 1; p <= 2; ++p) {
      const match::Player& pl = drawn_.player(p);
      const computer::Square square{pl.row, pl.col};
      const Thing own = p == 1 ? Thing::player_one : Thing::player_two;
      const std::string who = "player " + std::to_string(p) + " ";
      if (drawn.at(square) == own) {
        if (view.players[p - 1] != square) fail(who + "not read on its square");
        if (view.attributes[p - 1] != platform::attribute_of(pl.fg, pl.bg))
          fail(who + "read in other colours");
      } else {
        ++hidden_players;
        if (view.players[p - 1].known()) fail(who + "read where it is hidden");
      }
      const computer::PanelNumbers& n = view.panel[p - 1];
      const std::array<int, 6> read = {n.hit_points, n.potions,   n.wands,
                                       n.detectors,  n.dexterity, n.strength};
      const std::array<int, 6> held = {pl.hit_points, pl.potions,   pl.wands,
                                       pl.detectors,  pl.dexterity, pl.strength};
      if (read != held) fail(who + "panel numbers differ");
    }
  }

  const GameState& drawn_;
  const GameState& now_;
  std::uint32_t state_;
};

struct Match {
  const char* what;
  std::int16_t games_completed;  // 0: the first match's counts; else these
  std::array<std::int16_t, 4> counts;
  std::array<std::int16_t, 3> items;  // potions, wands, detectors of both players
  std::int16_t strength_two;
};

TEST(ScreenReading, ReadsTheGameStateFromTheGamesOwnMatchScreens) {
  const Match matches[] = {
      {"a first match", 0, {}, {0, 0, 0}, 18},
      {"with items", 0, {}, {3, 4, 5}, 18},
      {"a full arena, uneven strengths", 40, {30, 30, 10, 10}, {2, 6, 10}, 30},
      {"a grown arena, big numbers", 7, {12, 9, 4, 6}, {150, 99, 1000}, 5},
  };
  int polls = 0, hidden = 0, met = 0;
  for (const Match& match : matches) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(std::string(match.what) + ", seed " + std::to_string(seed));
      auto m = std::make_unique<platform::Machine>();
      platform::randomize(*m, seed * 2654435u % platform::seed_modulus);
      GameState g = testing_support::fresh_state();
      g.games_completed = match.games_completed;
      g.snare_count = match.counts[0], g.wall_count = match.counts[1];
      g.warp_count = match.counts[2], g.trap_count = match.counts[3];
      g.player(2).strength = match.strength_two;
      g.player(2).fg = 12, g.player(2).bg = 1;
      for (int p = 1; p <= 2; ++p) {
        g.player(p).potions = match.items[0];
        g.player(p).wands = match.items[1];
        g.player(p).detectors = match.items[2];
      }
      GameState drawn;
      Checker checker(drawn, g, seed);
      m->key_source = &checker;
      shell::new_match(*m, g);
      match::MatchResult result;
      for (int pass = 0; pass < 4000 && checker.failures == 0; ++pass) {
        drawn = g;  // what this pass draws before it reads its key
        if (match::match_pass(*m, g, result, testing_support::unexpected_menu)) break;
      }
      EXPECT_EQ(checker.failures, 0);
      polls += checker.polls;
      hidden += checker.hidden_players;
      met += checker.met;
    }
  }
  EXPECT_GT(polls, 10000);
  EXPECT_GT(hidden, 0) << "no player was ever hidden: the reader's rule untried";
  EXPECT_GT(met, 0) << "the players never met";
}

}  // namespace
