// The front end as a run of the program sees it: between the machine and the real front
// end (and key source), it lets the watchers of the run (a recording, a replay's
// checks) hear every key poll, and keeps a resumed session's replay unseen, yet
// stoppable at once and, when it takes a while, showing how far it has come.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/sessions/poll_watcher.hpp"
#include "platform/frontend.hpp"
#include "platform/machine.hpp"

namespace host {

class SessionFrontend final : public platform::Frontend, public platform::KeySource {
 public:
  // Puts itself between the machine and the front end and key source it has; the
  // machine must have a front end. Stays in place for as long as the machine is used.
  explicit SessionFrontend(platform::Machine& m);
  SessionFrontend(const SessionFrontend&) = delete;
  SessionFrontend& operator=(const SessionFrontend&) = delete;

  // Who hears every poll's result from now on, in this order (nulls are left out).
  void watch(std::vector<PollWatcher*> watchers);
  // The machine's next `polls` polls replay a session being resumed, unseen: nothing is
  // shown or sounded, the match is not paced, and no key is taken but the script's
  // (neither the user's nor the key source's). At the start of the poll after them,
  // before anything is shown, the watchers hear that the replay is over.
  void replay_unseen(std::uint64_t polls);
  // True while the replay is unseen (also when the program ended during it).
  bool unseen() const { return unseen_; }
  // A line for the front end's status once the unseen replay is over (a damaged file's
  // warning); "" for none.
  void notice_after_replay(std::string text) { notice_ = std::move(text); }

  void present(const platform::Screen& screen) override;
  void wait_for_input(Clock::time_point deadline) override;
  void take_keys(platform::Keyboard& keyboard) override;
  // Also once the process was asked to stop (break, termination) during the replay.
  bool closed() const override { return stopped_ || inner_->closed(); }
  bool takes_user_keys() const override { return !unseen_ && inner_->takes_user_keys(); }
  void beep() override;
  void show_status(std::string_view text) override { inner_->show_status(text); }
  void finish(const platform::Screen& screen, int exit_code) override;
  void polled(const platform::Screen& screen, std::string_view key) override;

  // The key source's part: the one the machine had, once the replay is seen.
  void poll(const platform::Screen& screen, platform::Keyboard& keyboard) override;

 private:
  const platform::Machine& machine_;
  platform::Frontend* inner_;
  platform::KeySource* next_source_;
  std::vector<PollWatcher*> watchers_;
  // During the unseen replay, now and then: the front end's own events (a break, a
  // closed window) and, after a second, the progress.
  void check_on_replay();
  void show_progress(std::uint64_t percent);

  std::uint64_t unseen_left_ = 0;  // polls still to replay
  std::uint64_t unseen_total_ = 0;
  bool unseen_ = false;
  bool stopped_ = false;
  unsigned polls_since_check_ = 0;
  Clock::time_point replay_start_{}, last_check_{}, last_progress_{};
  bool progress_shown_ = false;
  std::unique_ptr<platform::Screen> progress_screen_;
  std::string notice_;
};

}  // namespace host
