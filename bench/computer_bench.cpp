// The computer's levels against each other and against a walker that goes straight at
// the opponent and attacks: the share of matches won over fixed seeds, in sessions
// played as the match cycle plays them (set-up, matches, stat points, shop visits). And
// what its thinking costs per pass of the match loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench_support.hpp"
#include "characters/item_shop.hpp"
#include "characters/player_setup.hpp"
#include "characters/stat_allocation.hpp"
#include "computer/computer_keys.hpp"
#include "match/match_end.hpp"
#include "match/match_loop.hpp"
#include "platform/errors.hpp"
#include "shell/main_menu.hpp"

namespace {

using computer::Level;

constexpr int sessions = 100;
constexpr int matches_per_session = 10;   // 1,000 matches per pairing
constexpr long polls_per_match = 12'000;  // ten minutes at 20 passes a second: a draw

// Ends the session once a match (or its set-up and shops) runs too long.
class Referee : public bench::NoKeyFrontend {
 public:
  void take_keys(platform::Keyboard&) override { ++polls_; }
  bool closed() const override { return polls_ > polls_per_match; }
  void restart() { polls_ = 0; }

 private:
  long polls_ = 0;
};

struct Tally {
  int wins = 0, losses = 0, draws = 0;
};

// Player `a` at seat `a_seat` against `b`; a walker types at its opponent's pace.
void play_session(Level a, Level b, int a_seat, std::uint32_t seed, Tally& tally) {
  std::vector<computer::Player> players;
  players.emplace_back(a_seat, a, seed);
  players.emplace_back(3 - a_seat, b, seed);
  if (a == Level::walker) players[0].type_at_pace_of(b);
  if (b == Level::walker) players[1].type_at_pace_of(a);
  Referee referee;
  computer::ComputerKeys keys(std::move(players), 50);
  auto m = std::make_unique<platform::Machine>();
  m->frontend = &referee;
  m->key_source = &keys;
  auto g = std::make_unique<match::GameState>();
  int played = 0;
  try {
    platform::randomize(*m, seed);
    platform::color(*m, 15, 0);
    platform::screen_text(*m);
    shell::set_start_values(*g);
    characters::set_up_players(*m, *g);
    while (played < matches_per_session) {
      referee.restart();
      shell::new_match(*m, *g);
      const match::MatchResult result = match::match_loop(*m, *g, shell::main_menu);
      if (result.outcome != match::Outcome::match_over) continue;
      ++played;
      (result.winner == a_seat ? tally.wins : tally.losses) += 1;
      match::end_match(*m, *g, result.winner, characters::allocate_points);
      characters::item_shop(*m, *g, 1);
      characters::item_shop(*m, *g, 2);
    }
  } catch (const platform::ProgramEnd&) {
    tally.draws += matches_per_session - played;  // the match that stalled, and the rest
  }
}

// Level a against level b; each takes either seat in half of the sessions.
void BM_ComputerPairing(benchmark::State& state) {
  const auto a = static_cast<Level>(state.range(0));
  const auto b = static_cast<Level>(state.range(1));
  Tally tally;
  for (auto _ : state) {
    tally = {};
    for (int s = 0; s < sessions; ++s)
      play_session(a, b, 1 + s % 2, static_cast<std::uint32_t>(1000 + s), tally);
  }
  const double total = tally.wins + tally.losses + tally.draws;
  state.counters["won%"] = 100.0 * tally.wins / total;
  state.counters["lost%"] = 100.0 * tally.losses / total;
  state.counters["draws%"] = 100.0 * tally.draws / total;
  state.counters["matches"] = total;
}

// Keeps a copy of every match screen the computer is shown.
class ScreenKeeper : public computer::ComputerKeys {
 public:
  using ComputerKeys::ComputerKeys;
  void poll(const platform::Screen& m, platform::Keyboard& keyboard) override {
    if (computer::classify(m.text) == computer::Screen::match && screens.size() < 20'000)
      screens.push_back(m.text);
    ComputerKeys::poll(m, keyboard);
  }
  std::vector<platform::TextScreen> screens;
};

// One call of the player's thinking per iteration (so the time per iteration is the cost
// per pass), on the screens of real matches in their order, one pass (50 ms) apart.
void BM_ComputerThinkPerPass(benchmark::State& state) {
  const auto level = static_cast<Level>(state.range(0));
  bench::NoKeyFrontend quiet;
  std::vector<computer::Player> players{{1, level, 1}, {2, level, 2}};
  ScreenKeeper keeper(std::move(players), 50);
  auto m = std::make_unique<platform::Machine>();
  m->frontend = &quiet;
  m->key_source = &keeper;
  auto g = std::make_unique<match::GameState>();
  while (keeper.screens.size() < 20'000) {
    bench::prepare_match(*m, *g, keeper.screens.size() % 2 == 1);
    match::MatchResult result;
    for (int pass = 0; pass < 6000 && !match::match_pass(*m, *g, result, shell::main_menu);
         ++pass) {
    }
  }
  computer::Player player(1, level, 3);
  std::size_t next = 0;
  long pass = 0;
  for (auto _ : state) {
    const platform::TextScreen& screen = keeper.screens[next];
    next = next + 1 == keeper.screens.size() ? 0 : next + 1;
    ++pass;
    benchmark::DoNotOptimize(player.think(screen, {pass * 50, pass}));
  }
}

}  // namespace

BENCHMARK(BM_ComputerPairing)
    ->ArgNames({"level", "against"})
    ->Args({3, 1})
    ->Args({3, 2})
    ->Args({2, 1})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ComputerThinkPerPass)->ArgName("level")->DenseRange(1, 3);
