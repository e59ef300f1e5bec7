// Replays of a saved session: where it resumes, whether it holds to its checks, what it holds.
#include "host/sessions/session_replay.hpp"

#include <algorithm>
#include <memory>

#include "host/sessions/session_frontend.hpp"
#include "match/game_state.hpp"
#include "platform/errors.hpp"
#include "platform/frontend.hpp"
#include "shell/game_flow.hpp"
#include "shell/main_menu.hpp"

namespace host {
namespace {

using platform::Machine;

// Shows nothing and brings no keys: the user is taken to have gone at the first poll
// that asks for one, so a game that ended the program itself never asked. Gone too at
// the bounds, which it looks at every so many polls.
class ProbeFrontend final : public platform::Frontend {
 public:
  explicit ProbeFrontend(const PlanBounds& bounds) : bounds_(bounds) {}
  void present(const platform::Screen&) override {}
  void wait_for_input(Clock::time_point) override {}
  void take_keys(platform::Keyboard&) override { asked_ = true; }
  bool closed() const override { return asked_ || bounded_; }
  void beep() override {}
  void finish(const platform::Screen&, int) override {}
  void polled(const platform::Screen&, std::string_view) override {
    if (++polls_ >= bounds_.polls || (polls_ % 4096 == 0 && Clock::now() >= bounds_.deadline))
      bounded_ = true;
  }
  bool bounded() const { return bounded_; }

 private:
  const PlanBounds& bounds_;
  std::uint64_t polls_ = 0;
  bool asked_ = false;
  bool bounded_ = false;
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

void ResumePoint::poll(const Machine& m, std::string_view key) {
  if (polls_ < recorded_) {
    if (!key.empty()) {
      ++keys_;
      last_key_ = polls_;
    }
    if (shell::menu_at_first_entry(m)) last_menu_ = polls_;
  }
  ++polls_;
}

std::uint64_t ResumePoint::resume_poll(const Machine& m, bool user_left) const {
  if (user_left) return recorded_;
  if (shell::said_goodbye(m) && last_menu_ != none) return last_menu_;
  return last_key_ != none ? last_key_ : recorded_;
}

KeptLines kept_lines(const Recording& r, std::uint64_t resume_poll) {
  KeptLines kept{0, r.header_end};
  for (const LineCheck& c : r.checks) {
    // The check at the very end is the last run's: one line to be written again as one
    // run would have, with the polls that come next.
    if (c.polls > resume_poll || c.polls == r.polls) break;
    kept = {c.polls, c.end};
  }
  return kept;
}

void ResumeWatch::replayed(const Machine& m) {
  checker_.finish(m, false);
  if (!divergence().empty()) throw platform::ProgramEnd{1};
}

std::uint64_t ResumeWatch::ended(const Machine& m, bool user_left) {
  checker_.finish(m, user_left);
  return point_.resume_poll(m, user_left);
}

SessionPlan plan_session(std::string_view text, const std::vector<std::string>& data_dirs,
                         const PlanBounds& bounds) {
  RecordingPrefix prefix = parse_recording_prefix(text);
  SessionPlan plan;
  plan.recording = std::move(prefix.recording);
  plan.damage = std::move(prefix.damage);
  const Recording& r = plan.recording;

  ProbeFrontend probe(bounds);
  auto m = std::make_unique<Machine>();
  m->command_line = r.command_line;
  m->comforts = r.comforts;
  m->data_dirs = data_dirs;
  m->frontend = &probe;
  m->script = platform::ScriptPlayer(r.steps);
  ResumePoint notes(r.polls);
  SessionFrontend watched(*m);
  watched.watch({&notes});
  auto g = std::make_unique<match::GameState>();
  shell::run_program(*m, r.seed, *g);

  plan.whole = !probe.bounded();
  plan.summary.keys = notes.keys();
  plan.summary.matches = g->games_completed;
  for (int p = 1; p <= 2; ++p) {
    plan.summary.names[p - 1] = g->player(p).name;
    plan.summary.wins[p - 1] = g->player(p).wins;
  }
  return plan;
}

}  // namespace host
