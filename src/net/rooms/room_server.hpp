// The room server's rooms and its limits: which room a connection asks for, who may make
// one, and the end of them all. No sockets here: the transport (room_http.cpp) hands
// over each WebSocket as a RoomLink to the worker thread that holds its room.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/admission/address_limits.hpp"
#include "net/admission/admission.hpp"
#include "net/rooms/game_fibers.hpp"
#include "net/rooms/room.hpp"
#include "net/rooms/room_metrics.hpp"
#include "net/web/web_core.hpp"

namespace net {

struct RoomLimits {
  int rooms = 1000;                 // rooms at once
  int rooms_per_minute = 6;         // made from one address
  int joins_per_minute = 60;        // greetings from one address
  int wrong_codes_per_minute = 10;  // codes of no room from one address
  int rooms_per_address = 4;        // live at once, made from one address: a household's
  int ipv6_prefix = 64;             // an IPv6 address counts by its group of this prefix
};

// "new" in any case, blanks around it or not: the room asked for is a new one.
bool asks_new_room(std::string_view room);

struct RoomServerSettings {
  RoomSettings room;
  RoomLimits limits;
  PeerLimits peer;  // a joiner's message, its greeting's deadline, its queue
  char symbol = 0;  // the first symbol of this server's codes; 0 for any
};

// What the rooms of every worker thread share: the server's limits and counts, and which
// worker holds each room. Any thread; only upgrades, greetings and ends come here, never
// a key or a screen.
class RoomDirectory {
 public:
  using Clock = std::chrono::steady_clock;
  RoomDirectory(const RoomServerSettings& settings, int workers);

  // What an upgrade for a new room from `address` gets before it is let in: 0 when it
  // may make one, 503 when the server has all its rooms, 429 when the address (its
  // group) has all of its own or made too many lately.
  int may_make(const std::string& address, Clock::time_point now) const;
  // The worker a connection for a new room goes to (the one with the fewest), or for the
  // room `code` names (where it is not known, any: its greeting is refused there).
  int route_new();
  int route(std::string_view room);
  void unrouted(int worker);  // a connection routed to `worker` has gone

  // A greeting from `group`: false when it has greeted too often lately.
  bool take_join(const std::string& group, Clock::time_point now);
  // A new room's code on `worker`, made by `group`; nullopt, with why, when it may not.
  std::optional<std::string> make(const std::string& group, Clock::time_point now, int worker,
                                  std::string& why);
  // A wrong code from `group`: whether it may guess again; that it guessed wrong.
  bool may_guess(const std::string& group, Clock::time_point now) const;
  void guessed_wrong(const std::string& group, Clock::time_point now);
  void ended(const std::string& code);
  std::size_t rooms() const;

 private:
  struct Held {
    int worker = 0;
    std::string maker;  // the maker's group
  };
  const RoomLimits limits_;
  const char symbol_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Held> rooms_;  // by code
  std::vector<int> routed_;                      // connections by worker
  RatePerAddress made_, joins_, wrong_codes_;    // by address group
  CountPerAddress live_made_;                    // rooms live by their maker's group
};

// The rooms of one worker thread: the connections it was given, its rooms and their games
// (on fibers of the thread), and their end. Everything here runs on that thread, but
// idle(), which any thread may ask.
class RoomServer final : private RoomHome {
 public:
  using Clock = std::chrono::steady_clock;
  RoomServer(RoomServerSettings settings, RoomDirectory& directory, int worker, WebLane& lane,
             RoomLog& log);
  ~RoomServer() override;

  // A WebSocket for /net?room=ROOM (a code, or "new"), with &watch=1 or not.
  void opened(RoomLink& link, std::string room, bool watch);
  void message(RoomLink& link, std::span<const std::uint8_t> bytes);
  void closed(RoomLink& link);
  // Greeting deadlines and the rooms' own timeouts; about once a second.
  void tick(Clock::time_point now);
  // Every room told `why` and ended, in the order they were made.
  void stop(std::string_view why);
  bool stopping() const { return stopping_; }
  // No room and no connection waiting to greet; from any thread.
  bool idle() const { return held_.load() == 0; }
  std::size_t rooms() const { return rooms_.size(); }
  std::size_t connections() const { return pending_.size() + members_.size(); }
  // This worker's counts: written on its thread (its connections' bytes by them), read
  // from any.
  WorkerCounts& counts() { return counts_; }
  const WorkerCounts& counts() const { return counts_; }
  const DurationHistogram& lateness() const { return fibers_.lateness(); }

 private:
  struct Pending {
    std::string room;
    bool watch = false;
    Clock::time_point deadline;
    bool refused = false;
  };
  void greet(RoomLink& link, const Pending& p, const Message& hello);
  void refuse(RoomLink& link, Refusal why, std::string_view room, std::string_view detail);
  void count() { held_ = rooms_.size() + pending_.size(); }
  // RoomHome
  void post(std::function<void()> work) override { lane_.post(std::move(work)); }
  GameFibers& fibers() override { return fibers_; }
  void log(RoomEvent event, std::string_view room, std::string_view address,
           std::string_view detail) override {
    counts_.logged(event, detail);
    log_.write(event, room, address, detail);
  }
  void room_ended(const std::string& code) override;

  RoomServerSettings settings_;
  RoomDirectory& directory_;
  const int worker_;
  WebLane& lane_;
  RoomLog& log_;
  GameFibers fibers_;
  std::map<std::string, std::unique_ptr<Room>> rooms_;
  std::vector<std::string> made_order_;
  std::unordered_map<RoomLink*, Pending> pending_;  // upgraded, not yet greeted
  std::unordered_map<RoomLink*, Room*> members_;    // greeted into a room
  std::vector<std::unique_ptr<Room>> ended_;  // forgotten once the call that ended them is over
  std::atomic<std::size_t> held_ = 0;         // rooms and pending connections
  bool stopping_ = false;
  std::string stop_reason_;
  WorkerCounts counts_;
};

}  // namespace net
