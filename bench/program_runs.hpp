// Timing the whole program as a user starts it: one process per iteration, its output
// thrown away.
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace bench {

// Runs `program` (by default IRONPIT_PROGRAM, this build's) with these arguments once
// per iteration, after `before_each` (untimed) where given; an iteration that does not
// end with exit code 0 stops the benchmark with `failure`. The counter cpu_ms is the
// processor time a run took (user and system), which other load on a shared machine
// sways less than the time on the clock.
inline void time_program_runs(benchmark::State& state, std::vector<std::string> args,
                              const char* failure, std::string program = IRONPIT_PROGRAM,
                              const std::function<void()>& before_each = {}) {
  std::vector<char*> argv{program.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  double cpu_ms = 0;
  int runs = 0;
  for (auto _ : state) {
    if (before_each) {
      state.PauseTiming();
      before_each();
      state.ResumeTiming();
    }
    pid_t pid = 0;
    int status = 0;
    rusage usage{};
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0 ||
        wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError(failure);
      break;
    }
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    cpu_ms += ms(usage.ru_utime) + ms(usage.ru_stime);
    ++runs;
  }
  if (runs > 0) state.counters["cpu_ms"] = cpu_ms / static_cast<double>(runs);
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace bench
