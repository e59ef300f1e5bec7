// Time from the program's start to its main menu, headless, and the time to draw
// the whole title screen.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The same as a user sees it: the whole program started as a process, headless, up
// to its main menu (the empty script ends it there), output thrown away.
void BM_ProgramToMainMenu(benchmark::State& state) {
  char program[] = IRONPIT_PROGRAM;
  char headless[] = "--headless";
  char zoom[] = "zoom";
  char* argv[] = {program, headless, zoom, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program could not be run");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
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
BENCHMARK(BM_ProgramToMainMenu)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TitleScreen)->Unit(benchmark::kMicrosecond);
