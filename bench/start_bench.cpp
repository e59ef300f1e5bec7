// Time from the program's start to its main menu, headless, and the time to draw
// the whole title screen.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/errors.hpp"
#include "platform/frontends/headless.hpp"
#include "platform/key_script.hpp"
#include "shell/game_flow.hpp"
#include "shell/title_screen.hpp"

namespace {

// The run ends at the main menu's first poll, which finds the empty script used up.
void BM_StartToMainMenu(benchmark::State& state) {
  for (auto _ : state) {
    platform::HeadlessFrontend frontend({});
    auto m = std::make_unique<platform::Machine>();
    m->frontend = &frontend;
    m->command_line = "zoom";
    benchmark::DoNotOptimize(shell::run_program(*m, 1));
  }
}

// The title screen drawn in full; the one key of the script then ends its wait.
void BM_TitleScreen(benchmark::State& state) {
  const auto script = platform::parse_key_script("x");
  for (auto _ : state) {
    platform::HeadlessFrontend frontend(script);
    auto m = std::make_unique<platform::Machine>();
    m->frontend = &frontend;
    m->data_dir = IRONPIT_BUILD_DATA_DIR;
    try {
      shell::title_screen(*m);
    } catch (const platform::RuntimeError& e) {
      state.SkipWithError(e.what());
      break;
    }
    benchmark::DoNotOptimize(m->graphics.memory[0]);
  }
}

}  // namespace

BENCHMARK(BM_StartToMainMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TitleScreen)->Unit(benchmark::kMicrosecond);
