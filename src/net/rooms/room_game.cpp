// A room's game: its keys, its pause, and what it shows told to its room.
#include "net/rooms/room_game.hpp"

#include "net/rooms/seat_keys.hpp"

namespace net {

using namespace platform;

RoomGame::RoomGame(RoomGameEvents& room, RoomHome& home, const RoomSettings& settings,
                   std::string name)
    : room_(room), home_(home),
      fiber_(home.fibers(), std::move(name), settings.stack,
             [this, game = host::FreshGameSettings{.pace = settings.pace,
                                                   .data_dirs = settings.data_dirs}] {
               host::run_fresh_game(
                   *this, game, [this](Machine& m) { machine_ = &m; },
                   [this](int exit_code, const std::string& failure, const Machine& last) {
                     present(last);       // the game may end without showing its last screen
                     machine_ = nullptr;  // it goes when this returns
                     if (quiet_) return;
                     RoomGameEvents* room = &room_;
                     const int seat = last_seat_;
                     // After the fiber's end, not on it: the room may end the game then.
                     home_.post([room, exit_code, failure, seat] {
                       room->game_over(exit_code, failure, seat);
                     });
                   });
             }) {}

RoomGame::~RoomGame() {
  quiet_ = true;
  close();
  fiber_.finish();
}

void RoomGame::keys(int seat, std::span<const Key> keys) {
  for (const Key& k : keys)
    if (keys_.size() < max_keys) keys_.emplace_back(seat, k);
  ++arrivals_;
  fiber_.wake();
}

void RoomGame::seats(bool one, bool two) {
  filled_[0] = one;
  filled_[1] = two;
  fiber_.wake();
}

void RoomGame::close() {
  closing_ = true;
  fiber_.wake();
}

void RoomGame::present(const Screen&) {
  // The screen presented is the machine's, whose marks the changes keep.
  if (quiet_ || machine_ == nullptr) return;
  Screen& screen = *machine_;
  const std::uint32_t changed = take_changes();
  // What the screen says is read again only where it changed, or a key taken may have
  // changed whose question it is (the colour chooser's Enter).
  if (reread_) {
    reread_ = false;
    match_on_ = host::match_on_screen(screen);
    host::Turn turn = turns_.read(screen);
    if (turn != turn_) {
      turn_ = turn;
      room_.turn_changed(std::move(turn));
    }
  }
  room_.presented(screen, changed);
}

std::uint32_t RoomGame::take_changes() {
  const std::uint32_t changed = changes_.take(*machine_);
  if (changed != 0) reread_ = true;
  return changed;
}

void RoomGame::wait_for_input(Clock::time_point deadline) {
  for (;;) {
    if (closing_) return;
    const bool wait = match_on_ && !(filled_[0] && filled_[1]);
    if (wait != paused_) {
      paused_ = wait;
      if (!quiet_) room_.paused(wait, filled_[0] ? 2 : 1);
    }
    if (wait) {
      fiber_.sleep(Clock::time_point::max());
      continue;
    }
    // Keys that came since the last wait end it; keys still waiting for their poll do
    // not (the pace waits with them queued; outside a match, a poll that finds the
    // keyboard empty takes the next of them, or drops them all, before it waits).
    if (arrivals_ != seen_ || Clock::now() >= deadline) {
      seen_ = arrivals_;
      return;
    }
    fiber_.sleep(deadline);
  }
}

void RoomGame::take_keys(Keyboard& keyboard) {
  for (; !keys_.empty(); keys_.pop_front()) {
    const auto& [seat, key] = keys_.front();
    // Outside a match one key a poll: the game shows what the key did (the next
    // question, perhaps another player's) before it meets the next key.
    if (!match_on_ && !keyboard.empty()) break;
    if (turn_.player != 0 && seat != turn_.player) continue;  // not that seat's to answer
    const Key typed = seat_key(seat, match_on_, key);
    keyboard.push(typed.view());  // a full buffer drops them
    turns_.taken(typed.view());
    reread_ = true;
    last_seat_ = seat;
  }
}

void RoomGame::beep() {
  if (!quiet_) room_.beeped();
}

}  // namespace net
