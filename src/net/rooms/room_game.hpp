// A room's game on a fiber of its server's thread (game_fibers.hpp), and the front end it
// plays on: the seats' keys come in, the screen's changes and beeps go to the room, all on
// that one thread. While a match is on the screen and a seat is empty, the game waits in
// its poll (no passes run); with nothing to do it sleeps, so an idle room costs no
// processor. At a player's own question (the name, the colour, the stat points, the shop)
// the other seat's keys are dropped.
#pragma once

#include <deque>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/sessions/fresh_game.hpp"
#include "net/protocol/protocol.hpp"
#include "net/protocol/screen_feed.hpp"
#include "net/rooms/game_fibers.hpp"
#include "net/rooms/room_home.hpp"

namespace net {

// What the game did, told on the room's thread: its room. screen_changed, beeped, paused
// and turn_changed come from within the game's run; game_over after it.
class RoomGameEvents {
 public:
  virtual ~RoomGameEvents() = default;
  // The game presents its screen: `changed`, what changed since it last did (as
  // ScreenChanges says, for every client's feed).
  virtual void presented(const platform::Screen& screen, std::uint32_t changed) = 0;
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
  // Starts the game (`name`: its room's, for the server's log); throws std::bad_alloc
  // when no stack can be had.
  RoomGame(RoomGameEvents& room, RoomHome& home, const RoomSettings& settings, std::string name);
  ~RoomGame() override;  // a game still going is ended first, and tells the room nothing

  void keys(int seat, std::span<const platform::Key> keys);
  void seats(bool one, bool two);  // which seats are filled
  void close();                    // the game ends at its next poll
  // The game's screen, while its machine is there.
  const platform::Screen* screen() const { return machine_; }
  // What changed on it since this was last asked (or the game last presented it), as
  // every client's feed takes it; the game is waiting. The screen must have been there.
  std::uint32_t take_changes();

  // The front end's part, on the game's fiber.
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
  std::deque<std::pair<int, platform::Key>> keys_;  // seat, key
  bool filled_[2] = {false, false};
  std::uint64_t arrivals_ = 0;  // messages of keys come
  std::uint64_t seen_ = 0;      // ... as the game's last wait saw them
  bool closing_ = false;
  bool quiet_ = false;                    // going: the room hears nothing more
  platform::Machine* machine_ = nullptr;  // the game's, while it runs
  ScreenChanges changes_;
  bool match_on_ = false;
  bool paused_ = false;
  // At a player's own question only that player's seat types. Outside a match keys go
  // to the game one a poll, each taken or dropped by the screen it meets.
  host::TurnReader turns_;
  host::Turn turn_;
  int last_seat_ = 0;    // whose key the game took last
  bool reread_ = false;  // the screen changed, or a key was taken, since it was last read
  GameFiber fiber_;      // last: the game goes before what it uses
};

}  // namespace net
