// --continue of a saved session of 100 matches: the unseen replay, held to its checks,
// that the players take over from; in-process and as the whole program. And the
// headless replay that lists what a session holds.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

#include "bench_support.hpp"
#include "host/frontends/headless/headless.hpp"
#include "host/recording.hpp"
#include "host/session.hpp"
#include "host/session_replay.hpp"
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

// The session file, played once per benchmark program.
const std::string& session_file() {
  static const TemporaryFile session{[] {
    const auto file = std::filesystem::temp_directory_path() /
                      ("ironpit-bench-session-" + std::to_string(::getpid()) + ".rec");
    auto g = std::make_unique<match::GameState>();
    Players players(*g);
    auto m = std::make_unique<platform::Machine>();
    m->frontend = &players;
    m->command_line = "zoom";
    m->data_dirs = {IRONPIT_BUILD_DATA_DIR};
    m->script = platform::ScriptPlayer(
        platform::parse_key_script("{idle:3}{enter}Ann{enter}Bob{enter}{idle:4}2{enter}{idle:2}{"
                                   "enter}2{enter}1{enter}1{enter}"));
    host::Recorder recorder(file.string());
    recorder.start(4711, m->command_line);
    host::SessionFrontend watched(*m);
    watched.watch({&recorder});
    shell::run_program(*m, 4711, *g);
    recorder.finish(*m);
    return file.string();
  }()};
  return session.path;
}

void BM_ContinueSessionOf100Matches(benchmark::State& state) {
  const std::string& path = session_file();
  const host::Recording r = host::read_recording(path);
  for (auto _ : state) {
    host::Session session;
    host::Session::Resume resume = session.resume(path, host::lock_named_session(path), true, {});
    host::frontends::headless::HeadlessFrontend frontend;
    auto m = std::make_unique<platform::Machine>();
    m->frontend = &frontend;
    m->command_line = resume.command_line;
    m->data_dirs = {IRONPIT_BUILD_DATA_DIR};
    m->script = platform::ScriptPlayer(std::move(resume.script));
    match::GameState g;
    int runs = 0;
    host::Session::Play how;
    auto run = [&](platform::Machine& machine) {
      ++runs;
      return shell::run_program(machine, resume.seed, g);
    };
    how.run = run;
    session.play(*m, how);
    if (runs != 1 || !session.finish(*m).empty() || g.games_completed < session_matches) {
      state.SkipWithError("the session did not come back whole");
      break;
    }
  }
  state.counters["polls"] = static_cast<double>(r.polls);
  state.counters["key lines"] = static_cast<double>(r.checks.size());
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

// The headless replay of --sessions, for one session.
void BM_PlanSessionOf100Matches(benchmark::State& state) {
  const std::string text = host::read_recording_text(session_file());
  for (auto _ : state) benchmark::DoNotOptimize(host::plan_session(text, {IRONPIT_BUILD_DATA_DIR}));
}

// The same as a user runs it: ironpitbrawler --headless --continue=FILE.
void BM_ProgramContinueSessionOf100Matches(benchmark::State& state) {
  bench::time_program_runs(state, {"--headless", "--continue=" + session_file()},
                           "the program could not continue the session");
}

}  // namespace

BENCHMARK(BM_ContinueSessionOf100Matches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanSessionOf100Matches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramContinueSessionOf100Matches)->Unit(benchmark::kMillisecond)->UseRealTime();
