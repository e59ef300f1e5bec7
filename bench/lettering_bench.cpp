// The cost of the title screen's lettering per pixel (one screen read and one cell
// look-up each), and of the whole title screen from its files; with heap allocations.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "allocation_counter.hpp"
#include "frontends/headless/headless.hpp"
#include "lettering/font_files.hpp"
#include "lettering/font_lettering.hpp"
#include "lettering/pattern_lettering.hpp"
#include "platform/graphics.hpp"
#include "platform/key_script.hpp"
#include "shell/title_screen.hpp"

namespace {

using lettering::i16;

struct Lettering {
  std::unique_ptr<platform::Machine> m = std::make_unique<platform::Machine>();
  lettering::FontTable font{1, 59, 8};
  lettering::PatternTable patterns{1, 26, 15};
  Lettering() {
    m->data_dirs = {IRONPIT_BUILD_DATA_DIR};
    platform::screen_graphics(*m);
    i16 slot = 1;
    std::string name = "PITBRAWL";
    lettering::GETFONT(*m, slot, name, font);
    lettering::GETPAT(*m, slot, name, patterns);
  }
};

template <typename F>
void measure(benchmark::State& state, long pixels, F&& f) {
  const auto before = bench::allocations();
  for (auto _ : state) f();
  state.counters["allocations_per_call"] = benchmark::Counter(
      static_cast<double>(bench::allocations() - before) / static_cast<double>(state.iterations()));
  state.counters["pixels"] =
      benchmark::Counter(static_cast<double>(pixels) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

// The title: 14 characters of 16 x 24 pixels.
void BM_TitleLettering(benchmark::State& state) {
  Lettering l;
  measure(state, 14 * 16 * 24, [&] {
    i16 x = 30;
    lettering::VARGRWXY(*l.m, 3, 2, 17, x, 8, 8, 2, 0, "IRONPITBRAWLER", 1, l.font);
  });
}
BENCHMARK(BM_TitleLettering);

// One fighter: 32 x 32 pixels.
void BM_FighterPicture(benchmark::State& state) {
  Lettering l;
  measure(state, 32 * 32,
          [&] { lettering::PATGRWXY(*l.m, 2, 2, 150, 70, 16, 16, "B", 1, l.patterns); });
}
BENCHMARK(BM_FighterPicture);

// The whole title screen: three files read, eleven drawing calls, one key.
void BM_TitleScreen(benchmark::State& state) {
  auto m = std::make_unique<platform::Machine>();
  m->data_dirs = {IRONPIT_BUILD_DATA_DIR};
  const std::vector<platform::ScriptStep> key = platform::parse_key_script("x");
  for (auto _ : state) {
    host::frontends::headless::HeadlessFrontend frontend;
    m->frontend = &frontend;
    m->script = platform::ScriptPlayer(key);
    shell::title_screen(*m);
  }
}
BENCHMARK(BM_TitleScreen);

}  // namespace
