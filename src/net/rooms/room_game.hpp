// A room's game on its own thread, and the front end it plays on: the seats' keys come
// in, the screen's changes and beeps go out to the server's thread. While a match is on
// the screen and a seat is empty, the game waits in its poll (no passes run); with
// nothing to do it sleeps on a condition variable, so an idle room costs no processor.
// At a player's own question (the name, the colour, the stat points, the shop) the other
// seat's keys are dropped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/sessions/game_thread.hpp"
#include "net/protocol/protocol.hpp"
#include "net/rooms/room_home.hpp"

namespace net {

// What the game did, told on the server's thread (through RoomHome::post): its room.
class RoomGameEvents {
 public:
  virtual ~RoomGameEvents() = default;
  virtual void screen_changed(std::vector<std::uint8_t> changes) = 0;
  virtual void beeped() = 0;
  virtual void paused(bool on, int seat) = 0;
  // A player's own question came up, or went (Question::none).
  virtual void turn_changed(host::Turn turn) = 0;
  // `last_seat`: whose key the game took last (0: none), the one that ended it when the
  // game ended by a key.
  virtual void game_over(int exit_code, std::string failure, int last_seat) = 0;
};

class RoomGame final : public platform::Frontend {
 public:
  // Starts the game; throws std::runtime_error when no thread can be made.
  RoomGame(RoomGameEvents& room, RoomHome& home, const RoomSettings& settings);
  ~RoomGame() override;  // joins: only once the game has ended, or been closed

  // From the server's thread.
  void keys(int seat, std::span<const platform::Key> keys);
  void seats(bool one, bool two);  // which seats are filled
  void close();                    // the game ends at its next poll

  // The front end's part, on the game's thread.
  void present(const platform::Screen& screen) override;
  void wait_for_input(Clock::time_point deadline) override;
  void take_keys(platform::Keyboard& keyboard) override;
  bool closed() const override { return closing_; }
  void beep() override;
  void finish(const platform::Screen&, int) override {}

 private:
  static constexpr std::size_t max_keys = 64;  // typed faster than the game polls: dropped

  RoomGameEvents& room_;
  RoomHome& home_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<int, platform::Key>> keys_;  // seat, key
  bool filled_[2] = {false, false};
  std::uint64_t arrivals_ = 0;  // messages of keys come
  std::uint64_t seen_ = 0;      // ... as the game's last wait saw them
  std::atomic<bool> closing_ = false;
  // The game's thread's own.
  ScreenSnapshot sent_{};
  SnapshotHasher hasher_;
  bool match_on_ = false;
  bool paused_ = false;
  // At a player's own question only that player's seat types. Outside a match keys go
  // to the game one a poll, each taken or dropped by the screen it meets.
  host::TurnReader turns_;
  host::Turn turn_;
  int last_seat_ = 0;  // whose key the game took last
  host::GameThread thread_;
};

}  // namespace net
