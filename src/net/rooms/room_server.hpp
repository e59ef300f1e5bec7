// The room server's rooms and its limits: which room a connection asks for, who may make
// one, and the end of them all. No sockets here: the transport (room_http.cpp) hands
// over each WebSocket as a RoomLink and runs everything here on its one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/admission/address_limits.hpp"
#include "net/admission/admission.hpp"
#include "net/rooms/room.hpp"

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

class RoomServer final : private RoomHome {
 public:
  using Clock = std::chrono::steady_clock;
  using Post = std::function<void(std::function<void()>)>;
  RoomServer(RoomServerSettings settings, Post post, RoomLog& log);
  ~RoomServer() override;

  // A WebSocket for /net?room=ROOM (a code, or "new"), with &watch=1 or not.
  void opened(RoomLink& link, std::string room, bool watch);
  void message(RoomLink& link, std::span<const std::uint8_t> bytes);
  void closed(RoomLink& link);
  // What an upgrade for a new room from `address` gets before it is let in: 0 when it
  // may make one, 503 when the server has all its rooms, 429 when the address (its
  // group) has all of its own or made too many lately.
  int may_make(const std::string& address, Clock::time_point now) const;
  // Greeting deadlines and the rooms' own timeouts; about once a second.
  void tick(Clock::time_point now);
  // Every room told `why` and ended, in the order they were made.
  void stop(std::string_view why);
  bool stopping() const { return stopping_; }
  bool idle() const { return rooms_.empty() && pending_.empty(); }
  std::size_t rooms() const { return rooms_.size(); }
  std::size_t connections() const { return pending_.size() + members_.size(); }

 private:
  struct Pending {
    std::string room;
    bool watch = false;
    Clock::time_point deadline;
    bool refused = false;
  };
  void greet(RoomLink& link, const Pending& p, const Message& hello);
  void refuse(RoomLink& link, Refusal why, std::string_view room, std::string_view detail);
  std::string new_code();
  // RoomHome
  void post(std::function<void()> work) override { post_(std::move(work)); }
  void log(RoomEvent event, std::string_view room, std::string_view address,
           std::string_view detail) override {
    log_.write(event, room, address, detail);
  }
  void room_ended(const std::string& code) override;

  RoomServerSettings settings_;
  Post post_;
  RoomLog& log_;
  std::map<std::string, std::unique_ptr<Room>> rooms_;
  std::vector<std::string> made_order_;
  std::map<RoomLink*, Pending> pending_;       // upgraded, not yet greeted
  std::map<RoomLink*, Room*> members_;         // greeted into a room
  RatePerAddress made_, joins_, wrong_codes_;  // by address group
  std::map<std::string, std::string> maker_;   // each room's maker's group, by code
  CountPerAddress live_made_;                  // rooms live by their maker's group
  std::vector<std::unique_ptr<Room>> ended_;   // forgotten once the call that ended them is over
  bool stopping_ = false;
  std::string stop_reason_;
};

}  // namespace net
