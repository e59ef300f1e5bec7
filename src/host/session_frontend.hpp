// The front end as a run of the program sees it: between the machine and the real front
// end (and key source), it lets the watchers of the run (a recording, a replay's
// checks) hear every key poll, and keeps a resumed session's replay unseen.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/poll_watcher.hpp"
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

  void present(const platform::Screen& screen) override;
  void wait_for_input(Clock::time_point deadline) override;
  void take_keys(platform::Keyboard& keyboard) override;
  bool closed() const override { return inner_->closed(); }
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
  std::uint64_t unseen_left_ = 0;  // polls still to replay
  bool unseen_ = false;
};

}  // namespace host
