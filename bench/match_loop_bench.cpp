// Match-loop passes per second headless, and heap allocations per pass, with the
// arena's object counts at their first values and at their caps; each beside the
// reference way of drawing (full_redraw:1: every pass draws everything, a positioned
// print at a time), from the same run.
#include <benchmark/benchmark.h>

#include <memory>

#include "allocation_counter.hpp"
#include "bench_support.hpp"
#include "match/match_loop.hpp"
#include "shell/main_menu.hpp"

namespace {

// One match_pass per iteration; a match that ends is set up afresh, untimed.
template <typename FrontendT>
void match_passes(benchmark::State& state) {
  const bool at_caps = state.range(0) != 0;
  const bool full_redraw = state.range(1) != 0;
  FrontendT frontend;
  auto m = std::make_unique<platform::Machine>();
  m->frontend = &frontend;
  auto g = std::make_unique<match::GameState>();
  bench::prepare_match(*m, *g, at_caps);
  g->kept.full_redraw = full_redraw;
  match::MatchResult result;
  std::int64_t matches = 1;
  std::uint64_t set_up_allocations = 0;  // made by set-ups, not by passes
  const std::uint64_t allocations_before = bench::allocations();
  for (auto _ : state) {
    if (match::match_pass(*m, *g, result, shell::main_menu)) {
      state.PauseTiming();
      const std::uint64_t before_set_up = bench::allocations();
      bench::prepare_match(*m, *g, at_caps);
      g->kept.full_redraw = full_redraw;
      set_up_allocations += bench::allocations() - before_set_up;
      ++matches;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(g->player(1).row);
  }
  // Counted before the counters are filled in: that allocates too.
  const auto allocations = bench::allocations() - allocations_before - set_up_allocations;
  const auto passes = static_cast<double>(state.iterations());
  state.counters["passes/s"] = benchmark::Counter(passes, benchmark::Counter::kIsRate);
  state.counters["allocs/pass"] = static_cast<double>(allocations) / passes;
  state.counters["matches"] = static_cast<double>(matches);
}

void BM_MatchPassNoKey(benchmark::State& state) { match_passes<bench::NoKeyFrontend>(state); }
void BM_MatchPassKeyEveryPass(benchmark::State& state) {
  match_passes<bench::WalkingFrontend>(state);
}

}  // namespace

BENCHMARK(BM_MatchPassNoKey)->ArgNames({"caps", "full_redraw"})->ArgsProduct({{0, 1}, {1, 0}});
BENCHMARK(BM_MatchPassKeyEveryPass)
    ->ArgNames({"caps", "full_redraw"})
    ->ArgsProduct({{0, 1}, {1, 0}});
