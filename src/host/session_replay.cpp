// The headless replay of a saved session that tells where it resumes and what it holds.
#include "host/session_replay.hpp"

#include <algorithm>
#include <memory>

#include "match/game_state.hpp"
#include "platform/frontend.hpp"
#include "shell/game_flow.hpp"
#include "shell/main_menu.hpp"

namespace host {
namespace {

using platform::Machine;

// Shows nothing and brings no keys: the user is taken to have gone at the first poll
// that asks for one, so a game that ended the program itself never asked.
class ProbeFrontend final : public platform::Frontend {
 public:
  void present(const Machine&) override {}
  void wait_for_input(Clock::time_point) override {}
  void take_keys(platform::Keyboard&) override { asked_ = true; }
  bool closed() const override { return asked_; }
  void beep() override {}
  void finish(const Machine&, int) override {}
  bool asked() const { return asked_; }

 private:
  bool asked_ = false;
};

// Notes, among the recorded polls, the last that found a key and the last at which the
// main menu waited at its first entry.
class PollNotes final : public platform::PollWatcher {
 public:
  explicit PollNotes(std::uint64_t recorded) : recorded_(recorded) {}
  void poll(const Machine& m, std::string_view key) override {
    if (polls_ < recorded_) {
      if (!key.empty()) {
        ++keys;
        last_key = polls_;
      }
      if (shell::menu_at_first_entry(m)) last_menu = polls_;
    }
    ++polls_;
  }

  static constexpr std::uint64_t none = ~std::uint64_t{0};
  std::uint64_t keys = 0;
  std::uint64_t last_key = none;
  std::uint64_t last_menu = none;

 private:
  std::uint64_t recorded_;
  std::uint64_t polls_ = 0;
};

}  // namespace

std::vector<platform::ScriptStep> first_polls(std::vector<platform::ScriptStep> steps,
                                              std::uint64_t polls) {
  std::vector<platform::ScriptStep> out;
  for (platform::ScriptStep& step : steps) {
    if (polls == 0) break;
    if (step.key.empty()) {
      const auto idle = static_cast<std::uint32_t>(std::min<std::uint64_t>(step.idle, polls));
      out.push_back({{}, idle});
      polls -= idle;
    } else {
      out.push_back(std::move(step));
      --polls;
    }
  }
  return out;
}

SessionPlan plan_session(const std::string& path, std::string_view text,
                         const std::vector<std::string>& data_dirs, bool check) {
  RecordingPrefix prefix = parse_recording_prefix(text);
  SessionPlan plan;
  plan.recording = std::move(prefix.recording);
  plan.damage = std::move(prefix.damage);
  const Recording& r = plan.recording;

  ProbeFrontend probe;
  auto m = std::make_unique<Machine>();
  m->command_line = r.command_line;
  m->data_dirs = data_dirs;
  m->frontend = &probe;
  m->script = platform::ScriptPlayer(platform::parse_key_script(r.keys));
  PollNotes notes(r.polls);
  m->recorder = &notes;
  ReplayChecker checker(path, check ? r.checks : std::vector<LineCheck>{});
  m->checker = &checker;
  auto g = std::make_unique<match::GameState>();
  shell::run_program(*m, r.seed, *g);
  checker.finish(*m, probe.asked());
  plan.divergence = checker.divergence();

  plan.resume_poll = r.polls;
  if (!probe.asked()) {
    if (shell::said_goodbye(*m) && notes.last_menu != PollNotes::none) {
      plan.resume_poll = notes.last_menu;
    } else if (notes.last_key != PollNotes::none) {
      plan.resume_poll = notes.last_key;
    }
  }
  plan.kept_bytes = r.header_end;
  for (const LineCheck& c : r.checks) {
    // The check at the very end is the last run's: one line to be written again as one
    // run would have, with the polls that come next.
    if (c.polls > plan.resume_poll || c.polls == r.polls) break;
    plan.kept_polls = c.polls;
    plan.kept_bytes = c.end;
  }

  plan.summary.keys = notes.keys;
  plan.summary.matches = g->games_completed;
  for (int p = 1; p <= 2; ++p) {
    plan.summary.names[p - 1] = g->player(p).name;
    plan.summary.wins[p - 1] = g->player(p).wins;
  }
  return plan;
}

}  // namespace host
