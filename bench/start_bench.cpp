// Time from the program's start to its main menu, headless: in-process and as a
// whole program.
#include <benchmark/benchmark.h>

#include <memory>

#include "frontends/headless/headless.hpp"
#include "platform/key_script.hpp"
#include "program_runs.hpp"
#include "shell/game_flow.hpp"

namespace {

// The run ends at the main menu's first poll, which finds the script used up. With
// the title: its files read and drawn, and one key to leave it.
void BM_StartToMainMenu(benchmark::State& state) {
  const bool title = state.range(0) != 0;
  const auto script = platform::parse_key_script(title ? "x" : "");
  for (auto _ : state) {
    host::frontends::headless::HeadlessFrontend frontend;
    auto m = std::make_unique<platform::Machine>();
    m->frontend = &frontend;
    m->script = platform::ScriptPlayer(script);
    m->command_line = title ? "" : "zoom";
    m->data_dirs = {IRONPIT_BUILD_DATA_DIR};
    benchmark::DoNotOptimize(shell::run_program(*m, 1));
  }
}

// The same as a user sees it: the whole program started as a process, headless, up
// to its main menu (the empty script ends it there), output thrown away.
void BM_ProgramToMainMenu(benchmark::State& state) {
  bench::time_program_runs(state, {"--headless", "zoom"}, "the program could not be run");
}

}  // namespace

BENCHMARK(BM_StartToMainMenu)->ArgName("title")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgramToMainMenu)->Unit(benchmark::kMillisecond)->UseRealTime();
