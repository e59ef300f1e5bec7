// The front end of a run: its watchers, and a resumed session's unseen replay.
#include "host/sessions/session_frontend.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "host/system/process_signals.hpp"

namespace host {
namespace {

using namespace std::chrono_literals;

// How often the replay looks up from its polls: the clock every so many polls, the
// front end's events and the progress at most this often.
constexpr unsigned polls_between_checks = 256;
constexpr auto events_every = 20ms;
constexpr auto progress_after = 1s;
constexpr auto progress_every = 250ms;

}  // namespace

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
  unseen_total_ = polls;
  unseen_ = true;
  replay_start_ = last_check_ = Clock::now();
  polls_since_check_ = 0;
}

void SessionFrontend::check_on_replay() {
  if (requested_stop() != 0) stopped_ = true;
  if (++polls_since_check_ < polls_between_checks) return;
  polls_since_check_ = 0;
  const Clock::time_point now = Clock::now();
  if (now - last_check_ < events_every) return;
  last_check_ = now;
  // What has come, without sleeping: a break typed in a terminal, a window closed.
  inner_->wait_for_input(Clock::time_point{});
  if (now - replay_start_ >= progress_after && now - last_progress_ >= progress_every) {
    last_progress_ = now;
    const std::uint64_t done = unseen_total_ - unseen_left_;
    show_progress(unseen_total_ > 0 ? done * 100 / unseen_total_ : 100);
  }
}

void SessionFrontend::show_progress(std::uint64_t percent) {
  const std::string text = "Bringing the session back: " + std::to_string(percent) + "%";
  if (!progress_screen_) progress_screen_ = std::make_unique<platform::Screen>();
  platform::TextScreen& t = progress_screen_->text;
  t = platform::TextScreen{};
  const int col = (platform::TextScreen::cols - static_cast<int>(text.size())) / 2 + 1;
  for (std::size_t i = 0; i < text.size(); ++i)
    t.at(12, col + static_cast<int>(i)).glyph = static_cast<std::uint8_t>(text[i]);
  inner_->show_status("Ironpitbrawler - " + text);
  inner_->present(*progress_screen_);
  progress_shown_ = true;
}

void SessionFrontend::present(const platform::Screen& screen) {
  if (unseen_) {
    if (unseen_left_ > 0) return;
    // The first poll after the replay: the players take over, if it holds. Until the
    // watchers agree the replay still counts as unseen.
    for (PollWatcher* w : watchers_) w->replayed(machine_);
    unseen_ = false;
    if (!notice_.empty() || progress_shown_) inner_->show_status(notice_);
    progress_shown_ = false;
  }
  inner_->present(screen);
}

void SessionFrontend::wait_for_input(Clock::time_point deadline) {
  // The replay goes as fast as it can: the front end's events are read only now and then.
  if (unseen_)
    check_on_replay();
  else
    inner_->wait_for_input(deadline);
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
