// --continue of a saved session of 100 matches: the unseen replay, held to its checks,
// that the players take over from; in-process (with reading the file alone, and the
// replay unchecked, beside it) and as the whole program, where a reference program
// named by IRONPIT_REFERENCE_PROGRAM (bench/continue_bench.sh builds main's) runs
// beside this build's. And the headless replay that lists what a session holds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

#include "bench_support.hpp"
#include "frontends/headless/headless.hpp"
#include "host/sessions/recording.hpp"
#include "host/sessions/session.hpp"
#include "host/sessions/session_replay.hpp"
#include "program_runs.hpp"
#include "shell/game_flow.hpp"

namespace {

constexpr int session_matches = 100;

// Two players in a hurry, at a hand's speed: a key and then a few empty polls, mostly
// steps toward each other (now and then aside, around walls) and attacks, answers for the shop and
// the stat points. Leaves once the matches are played.
class Players final : public bench::NoKeyFrontend {
 public:
  explicit Players(const match::GameState& g) : g_(g) {}
  void take_keys(platform::Keyboard& keyboard) override {
    if (g_.games_completed >= session_matches) {
      gone_ = true;
      return;
    }
    if (idle_ > 0) {
      --idle_;
      return;
    }
    idle_ = pick(5);
    const int roll = pick(100);
    const int p = roll < 40 ? 1 : 2;
    if (roll < 65) {
      keyboard.push(step_toward(p));
    } else if (roll < 80) {  // around a wall
      keyboard.push(std::string(1, "wasd8246"[pick(8)]));
    } else if (roll < 92) {
      keyboard.push(p == 1 ? "z" : "1");
    } else {
      keyboard.push(pick(2) == 0 ? "\r" : "1");
    }
  }
  bool closed() const override { return gone_; }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string step_toward(int p) {
    const match::Player& me = g_.player(p);
    const match::Player& them = g_.player(match::other(p));
    const bool by_row = me.row != them.row && (me.col == them.col || pick(2) == 0);
    if (p == 1) return by_row ? (me.row < them.row ? "s" : "w") : (me.col < them.col ? "d" : "a");
    return by_row ? (me.row < them.row ? "2" : "8") : (me.col < them.col ? "6" : "4");
  }

  const match::GameState& g_;
  std::mt19937 rng_{7};
  int idle_ = 0;
  bool gone_ = false;
};

// Removes the session file when the benchmark program ends.
struct TemporaryFile {
  std::string path;
  ~TemporaryFile() { std::filesystem::remove(path); }
};

// The session played into a file, with checks of the kind given.
std::string play_session(const std::string& path, host::CheckHash hash) {
  auto g = std::make_unique<match::GameState>();
  Players players(*g);
  auto m = std::make_unique<platform::Machine>();
  m->frontend = &players;
  m->command_line = "zoom";
  m->data_dirs = {IRONPIT_BUILD_DATA_DIR};
  m->script = platform::ScriptPlayer(
      platform::parse_key_script("{idle:3}{enter}Ann{enter}Bob{enter}{idle:4}2{enter}{idle:2}{"
                                 "enter}2{enter}1{enter}1{enter}"));
  host::Recorder recorder(path);
  recorder.check_with(hash);
  recorder.start(4711, m->command_line);
  host::SessionFrontend watched(*m);
  watched.watch({&recorder});
  shell::run_program(*m, 4711, *g);
  recorder.finish(*m);
  return path;
}

std::string temporary_path(const char* name) {
  return (std::filesystem::temp_directory_path() /
          ("ironpit-bench-" + std::string(name) + "-" + std::to_string(::getpid()) + ".rec"))
      .string();
}

// The session file of this build's format, played once per benchmark program.
const std::string& session_file() {
  static const TemporaryFile session{
      play_session(temporary_path("session"), host::CheckHash::rows)};
  return session.path;
}

// The same session as format 3 wrote it, for a program that reads no later format: its
// checks of the whole screen, under the first line of format 3 (as long as this one's).
const std::string& format_3_session_file() {
  static const TemporaryFile session{[] {
    const std::string path = play_session(temporary_path("session-3"), host::CheckHash::screen);
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    const std::string_view first = host::recording_header_no_keywords;
    static_assert(host::recording_header.size() == host::recording_header_no_keywords.size());
    if (file == nullptr || std::fwrite(first.data(), 1, first.size(), file) != first.size() ||
        std::fclose(file) != 0)
      std::abort();
    return path;
  }()};
  return session.path;
}

// checked:0 replays the same polls with no checks, for the checks' share.
void BM_ContinueSessionOf100Matches(benchmark::State& state) {
  const bool checked = state.range(0) != 0;
  const std::string& path = session_file();
  const host::Recording r = host::read_recording(path);
  for (auto _ : state) {
    host::Session session;
    // Unchecked, nothing is saved either: the file stays as it is for the next round.
    host::Session::Resume resume =
        session.resume(path, host::lock_named_session(path), checked, {});
    host::frontends::headless::HeadlessFrontend frontend;
    auto m = std::make_unique<platform::Machine>();
    m->frontend = &frontend;
    m->command_line = resume.command_line;
    m->data_dirs = {IRONPIT_BUILD_DATA_DIR};
    m->script = platform::ScriptPlayer(std::move(resume.script));
    match::GameState g;
    int runs = 0;
    if (!checked) {  // the same replay, unseen, watched by nothing
      host::SessionFrontend watched(*m);
      watched.replay_unseen(resume.unseen_polls);
      shell::run_program(*m, resume.seed, g);
      ++runs;
    } else {
      host::Session::Play how;
      auto run = [&](platform::Machine& machine) {
        ++runs;
        return shell::run_program(machine, resume.seed, g);
      };
      how.run = run;
      session.play(*m, how);
    }
    if (runs != 1 || !session.finish(*m).empty() || g.games_completed < session_matches) {
      state.SkipWithError("the session did not come back whole");
      break;
    }
  }
  state.counters["polls"] = static_cast<double>(r.polls);
  state.counters["key lines"] = static_cast<double>(r.checks.size());
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

// Reading the file of --continue: the text, its key lines into script steps, its checks.
void BM_ReadSessionOf100Matches(benchmark::State& state) {
  const std::string& path = session_file();
  for (auto _ : state) benchmark::DoNotOptimize(host::read_recording(path));
}

// The headless replay of --sessions, for one session.
void BM_PlanSessionOf100Matches(benchmark::State& state) {
  const std::string text = host::read_recording_text(session_file());
  for (auto _ : state) benchmark::DoNotOptimize(host::plan_session(text, {IRONPIT_BUILD_DATA_DIR}));
}

// The same as a user runs it: ironpitbrawler --headless --continue=FILE. "reference" is
// the program IRONPIT_REFERENCE_PROGRAM names, on the session as format 3 wrote it (the
// format every program since has read); "format_3" this build on that file.
enum class Run { reference, format_3, this_build };
void BM_ProgramContinueSessionOf100Matches(benchmark::State& state, Run run) {
  std::string program = IRONPIT_PROGRAM;
  if (run == Run::reference) {
    const char* named = std::getenv("IRONPIT_REFERENCE_PROGRAM");
    if (named == nullptr || *named == '\0') {
      state.SkipWithError(
          "IRONPIT_REFERENCE_PROGRAM names no program (see bench/continue_bench.sh)");
      for (auto _ : state) {
      }
      return;
    }
    program = named;
  }
  const std::string& file = run == Run::this_build ? session_file() : format_3_session_file();
  // Continuing writes the file's last line again (and a summary, and the first line of
  // this format): each run starts from the file as it was made.
  const std::string text = host::read_recording_text(file);
  const auto restore = [&] {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
        std::fclose(f) != 0)
      std::abort();
  };
  bench::time_program_runs(state, {"--headless", "--continue=" + file},
                           "the program could not continue the session", program, restore);
}

}  // namespace

BENCHMARK(BM_ContinueSessionOf100Matches)
    ->ArgName("checked")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSessionOf100Matches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanSessionOf100Matches)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProgramContinueSessionOf100Matches, reference, Run::reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ProgramContinueSessionOf100Matches, format_3, Run::format_3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ProgramContinueSessionOf100Matches, this_build, Run::this_build)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
