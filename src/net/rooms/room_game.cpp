// A room's game: its keys, its pause, and what it shows sent to the server's thread.
#include "net/rooms/room_game.hpp"

#include "net/rooms/seat_keys.hpp"

namespace net {

using namespace platform;

RoomGame::RoomGame(RoomGameEvents& room, RoomHome& home, const RoomSettings& settings)
    : room_(room), home_(home) {
  thread_.start(
      *this,
      // A pass up to 2 ms late is no later than a busy core makes it anyway.
      {.pace = settings.pace,
       .data_dirs = settings.data_dirs,
       .stack = settings.stack,
       .nice = 5,
       .timer_slack_us = 2000},
      [this](int exit_code, const std::string& failure, const Screen& last) {
        present(last);  // the game may end without showing its last screen
        RoomGameEvents* room = &room_;
        const int seat = last_seat_;
        home_.post([room, exit_code, failure, seat] { room->game_over(exit_code, failure, seat); });
      });
}

RoomGame::~RoomGame() {
  close();
  thread_.join();
}

void RoomGame::keys(int seat, std::span<const Key> keys) {
  {
    const std::lock_guard lock(mutex_);
    for (const Key& k : keys)
      if (keys_.size() < max_keys) keys_.emplace_back(seat, k);
    ++arrivals_;
  }
  wake_.notify_one();
}

void RoomGame::seats(bool one, bool two) {
  {
    const std::lock_guard lock(mutex_);
    filled_[0] = one;
    filled_[1] = two;
  }
  wake_.notify_one();
}

void RoomGame::close() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  wake_.notify_one();
}

void RoomGame::present(const Screen& screen) {
  const ScreenSnapshot now = take_snapshot(screen);
  if (now != sent_) {
    std::vector<std::uint8_t> changes = changes_message(0, sent_, now, hasher_);
    sent_ = now;
    RoomGameEvents* room = &room_;
    home_.post([room, changes = std::move(changes)]() mutable {
      room->screen_changed(std::move(changes));
    });
  }
  match_on_ = host::match_on_screen(screen);
  host::Turn turn = turns_.read(screen);
  if (turn != turn_) {
    turn_ = turn;
    RoomGameEvents* room = &room_;
    home_.post([room, turn = std::move(turn)]() mutable { room->turn_changed(std::move(turn)); });
  }
}

void RoomGame::wait_for_input(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (closing_) return;
    const bool wait = match_on_ && !(filled_[0] && filled_[1]);
    if (wait != paused_) {
      paused_ = wait;
      const int seat = filled_[0] ? 2 : 1;
      RoomGameEvents* room = &room_;
      home_.post([room, wait, seat] { room->paused(wait, seat); });
    }
    if (wait) {
      wake_.wait(lock);
      continue;
    }
    // Keys that came since the last wait end it; keys still waiting for their poll do
    // not (the pace waits with them queued; outside a match, a poll that finds the
    // keyboard empty takes the next of them, or drops them all, before it waits).
    if (arrivals_ != seen_ || Clock::now() >= deadline) {
      seen_ = arrivals_;
      return;
    }
    wake_.wait_until(lock, deadline);
  }
}

void RoomGame::take_keys(Keyboard& keyboard) {
  const std::lock_guard lock(mutex_);
  for (; !keys_.empty(); keys_.pop_front()) {
    const auto& [seat, key] = keys_.front();
    // Outside a match one key a poll: the game shows what the key did (the next
    // question, perhaps another player's) before it meets the next key.
    if (!match_on_ && !keyboard.empty()) break;
    if (turn_.player != 0 && seat != turn_.player) continue;  // not that seat's to answer
    const Key typed = seat_key(seat, match_on_, key);
    keyboard.push(typed.view());  // a full buffer drops them
    turns_.taken(typed.view());
    last_seat_ = seat;
  }
}

void RoomGame::beep() {
  RoomGameEvents* room = &room_;
  home_.post([room] { room->beeped(); });
}

}  // namespace net
