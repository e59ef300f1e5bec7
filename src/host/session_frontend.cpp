// The front end of a run: its watchers, and a resumed session's unseen replay.
#include "host/session_frontend.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace host {

SessionFrontend::SessionFrontend(platform::Machine& m)
    : machine_(m), inner_(m.frontend), next_source_(m.key_source) {
  if (inner_ == nullptr) throw std::logic_error("a run's machine has no front end");
  m.frontend = this;
  m.key_source = this;
}

void SessionFrontend::watch(std::vector<PollWatcher*> watchers) {
  watchers.erase(std::remove(watchers.begin(), watchers.end(), nullptr), watchers.end());
  watchers_ = std::move(watchers);
}

void SessionFrontend::replay_unseen(std::uint64_t polls) {
  unseen_left_ = polls;
  unseen_ = true;
}

void SessionFrontend::present(const platform::Screen& screen) {
  if (unseen_) {
    if (unseen_left_ > 0) return;
    // The first poll after the replay: the players take over, if it holds. Until the
    // watchers agree the replay still counts as unseen.
    for (PollWatcher* w : watchers_) w->replayed(machine_);
    unseen_ = false;
  }
  inner_->present(screen);
}

void SessionFrontend::wait_for_input(Clock::time_point deadline) {
  // Not even the front end's events are read: the replay takes milliseconds.
  if (!unseen_) inner_->wait_for_input(deadline);
}

void SessionFrontend::take_keys(platform::Keyboard& keyboard) {
  if (!unseen_) inner_->take_keys(keyboard);
}

void SessionFrontend::beep() {
  if (!unseen_) inner_->beep();
}

void SessionFrontend::finish(const platform::Screen& screen, int exit_code) {
  inner_->finish(screen, exit_code);
}

void SessionFrontend::polled(const platform::Screen& screen, std::string_view key) {
  if (unseen_ && unseen_left_ > 0) --unseen_left_;
  for (PollWatcher* w : watchers_) w->poll(machine_, key);
  if (!unseen_) inner_->polled(screen, key);
}

void SessionFrontend::poll(const platform::Screen& screen, platform::Keyboard& keyboard) {
  if (!unseen_ && next_source_ != nullptr) next_source_->poll(screen, keyboard);
}

}  // namespace host
