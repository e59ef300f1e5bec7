// The cost of a match-loop pass without a key, and of its two redraws, at the
// largest arena; with the heap allocations each makes (expected: none). Each beside
// the reference way of drawing (full_redraw:1: everything, a positioned print at a
// time), from the same run.
#include <benchmark/benchmark.h>

#include <memory>

#include "allocation_counter.hpp"
#include "match/arena.hpp"
#include "match/match_loop.hpp"
#include "match/status_panel.hpp"
#include "shell/game_flow.hpp"
#include "shell/main_menu.hpp"

namespace {

struct Arena {
  std::unique_ptr<platform::Machine> m = std::make_unique<platform::Machine>();
  std::unique_ptr<match::GameState> g = std::make_unique<match::GameState>();
  explicit Arena(const benchmark::State& state) {
    shell::set_start_values(*g);
    g->player(1).name = "George";
    g->player(2).name = "Martha";
    g->player(1).glyph = match::glyph::player_one;
    g->player(2).glyph = match::glyph::player_two;
    g->games_completed = 100;
    g->snare_count = 30;
    g->wall_count = 30;
    g->warp_count = 10;
    g->trap_count = 10;
    platform::randomize(*m, 1);
    shell::new_match(*m, *g);
    for (int i = 1; i <= 10; ++i) g->traps[static_cast<std::size_t>(i)].revealed = 1;
    g->player(1).hit_points = -32768;  // the longest numbers
    g->player(2).potions = 32767;
    g->kept.full_redraw = state.range(0) != 0;
  }
};

template <typename F>
void measure(benchmark::State& state, F&& f) {
  const auto before = bench::allocations();
  for (auto _ : state) f();
  state.counters["allocations_per_call"] = benchmark::Counter(
      static_cast<double>(bench::allocations() - before) / static_cast<double>(state.iterations()));
}

void BM_RefreshPanel(benchmark::State& state) {
  Arena a(state);
  measure(state, [&] { match::refresh_panel(*a.m, *a.g); });
}
BENCHMARK(BM_RefreshPanel)->ArgName("full_redraw")->Arg(1)->Arg(0);

void BM_RedrawObjects(benchmark::State& state) {
  Arena a(state);
  measure(state, [&] { match::redraw_objects(*a.m, *a.g, a.g->trap_count); });
}
BENCHMARK(BM_RedrawObjects)->ArgName("full_redraw")->Arg(1)->Arg(0);

// No front end: the poll finds no key and the pass ends there.
void BM_MatchPassWithoutKey(benchmark::State& state) {
  Arena a(state);
  match::MatchResult result;
  measure(state, [&] {
    benchmark::DoNotOptimize(match::match_pass(*a.m, *a.g, result, shell::main_menu));
  });
}
BENCHMARK(BM_MatchPassWithoutKey)->ArgName("full_redraw")->Arg(1)->Arg(0);

}  // namespace
