// One room of the room server: one game, run as a host runs one, with two seats and up
// to 8 watchers. The game runs on a fiber (room_game.hpp) of the worker thread that runs
// everything here and owns the room's connections. No sockets here: the server hands
// over each joiner as a RoomLink.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "net/protocol/protocol.hpp"
#include "net/protocol/screen_feed.hpp"
#include "net/rooms/room_game.hpp"
#include "net/rooms/room_home.hpp"
#include "net/rooms/room_log.hpp"

namespace net {

// Room codes: 8 of the join codes' symbols, the first naming the server that owns the
// room, so that a proxy in front of several routes by it.
constexpr std::string_view room_symbols = code_symbols;
constexpr std::size_t room_code_length = 8;

// A code as typed (any case, '-' anywhere) in its plain form; nullopt for anything else.
std::optional<std::string> normal_room_code(std::string_view typed);
// "K7QZ-P3MA"
inline std::string shown_room_code(std::string_view plain) { return shown_join_code(plain); }

// A joiner's connection as a room sees it, whatever carries it.
class RoomLink {
 public:
  virtual ~RoomLink() = default;
  // One message, reliable and in order.
  virtual void send(std::span<const std::uint8_t> bytes) = 0;
  // Ends the connection after what is queued; nothing more is taken from it.
  virtual void close() = 0;
  // Cuts the connection at once, whatever is queued.
  virtual void drop() = 0;
  // Bytes handed to send() and not yet delivered.
  virtual std::size_t queued() const = 0;
  // The client's address (without a port): what the limits count, by its group.
  virtual std::string address() const = 0;
  // It has a seat or a watcher's place now.
  virtual void seated() {}
  // Why it went, once it has: what its transport can tell, or what the room said first.
  virtual Gone gone() const { return Gone::closed; }
  virtual void went(Gone) {}
};

class Room final : public RoomGameEvents {
 public:
  using Clock = std::chrono::steady_clock;
  // A seat's link that sent nothing for this long has lost its connection (joiners ping
  // every second), though its socket may still look open.
  static constexpr auto lost_after = std::chrono::seconds(2);
  Room(std::string code, const RoomSettings& settings, RoomHome& home);
  ~Room();
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  const std::string& code() const { return code_; }
  // A joiner's hello: it takes a seat (its own again with its token, the seat's old
  // connection let go if it still has one), or watches, or is refused. `watch`: it asked
  // to watch.
  void greet(RoomLink& link, const Message& hello, bool watch);
  // A later message of a joiner greeted here.
  void message(RoomLink& link, const Message& msg);
  void left(RoomLink& link);
  // Seat holds, lost connections (a seat silent for `lost_after`) and the room's own end
  // with no player.
  void tick(Clock::time_point now);
  // Tells every joiner `why`, lets them go and ends the game; room_ended() follows once
  // its game is done.
  void stop(std::string_view why);
  bool stopping() const { return stopping_; }
  int players() const;
  std::size_t joiners() const { return joiners_.size(); }
  bool has(RoomLink& link) const { return joiners_.contains(&link); }

  // What the game did.
  void presented(const platform::Screen& screen, std::uint32_t changed) override;
  void beeped() override;
  void paused(bool on, int seat) override;
  void turn_changed(host::Turn turn) override;
  void game_over(int exit_code, std::string failure, int last_seat) override;

 private:
  struct Joiner {
    int seat = 0;            // 1 or 2; 0 for a watcher
    bool told_turn = false;  // its last notice says what is awaited
    ScreenFeed feed;         // what it was sent of the screen
    // After a game over, a player's link stays open, its seat free for its token: the
    // seat it played, until the other plays again and it is asked to come too.
    int played = 0;
    bool asked = false;         // and it was asked, its link closing
    int replaced = 0;           // the seat it had, its token come back on another link
    Clock::time_point heard{};  // its last message (or its greeting)
  };
  struct Seat {
    RoomLink* link = nullptr;
    std::string token;  // "" until first taken
    Clock::time_point empty_since{};
    bool lost = false;  // its link went silent and the others were told
    bool taken() const { return !token.empty(); }
  };

  void start_game();
  void send(RoomLink& link, std::span<const std::uint8_t> bytes);
  void broadcast(const std::vector<std::uint8_t>& bytes);
  // The joiner's next frame of the screen now (whole, for one greeted or asking), the
  // others' feeds told first what changed since the game presented it.
  void send_screen(RoomLink& link, Joiner& joiner);
  void notice(std::string_view text, bool final);
  void seats_changed();
  // The seat's link spoke again, or its token came back: the others are told, once.
  void seat_back(int seat);
  // A notice to all but `but`.
  void notice_others(const RoomLink* but, std::string_view text);
  void end_if_done();
  std::string seat_name(int seat) const { return seat == 1 ? "player one" : "player two"; }
  // The player's name as the game shows it, its bytes beyond printable ASCII escaped;
  // the seat's name before it is known.
  std::string player_name(int seat) const;
  // What the other seat and the watchers are told while `turn_` is on the screen.
  std::string turn_notice() const;
  void tell_turn(RoomLink& link, Joiner& joiner);
  // `seat` plays again: the other player of the game before, if still on its link, is
  // asked to come too.
  void offer_again(int seat);

  std::string code_;
  RoomSettings settings_;
  RoomHome& home_;
  std::unique_ptr<RoomGame> game_;
  std::map<RoomLink*, Joiner> joiners_;
  std::array<Seat, 2> seats_;
  std::vector<std::uint8_t> frame_;  // the frame being sent, its room kept
  std::uint32_t seq_ = 0;
  bool stopping_ = false;
  bool ended_ = false;
  bool game_running_ = false;
  bool waiting_notice_ = false;  // the joiners were told the game waits
  Clock::time_point no_player_since_ = Clock::now();
  const Clock::time_point made_at_ = Clock::now();
  std::string end_reason_;
  host::Turn turn_;            // the player's own question on the screen, if any
  std::string names_[2];       // the players' names as the screens showed them
  std::string past_names_[2];  // those of the game before, for the offer to play again
};

}  // namespace net
