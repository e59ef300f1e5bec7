// What a room and its game are given by the server that holds them: their settings, and
// the server's ways (its thread and the fibers on it, its log, its list of rooms).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "net/rooms/room_log.hpp"

namespace net {

class GameFibers;

struct RoomSettings {
  int pace = 20;  // match passes per second
  std::vector<std::string> data_dirs;
  std::chrono::seconds seat_hold{600};         // an empty seat waits this long for its token
  std::chrono::seconds empty_timeout{600};     // with no player this long, the room ends
  std::chrono::seconds unjoined_timeout{300};  // with nobody but its maker this long, too
  std::size_t memory = 1024 * 1024;            // what the room may hold, queued output included
  std::size_t stack = 256 * 1024;              // the game's fiber's stack
};

// The room's ways to its server.
class RoomHome {
 public:
  virtual ~RoomHome() = default;
  // Runs `work` on the server's thread (the room's), from any thread.
  virtual void post(std::function<void()> work) = 0;
  // The games of the server's thread.
  virtual GameFibers& fibers() = 0;
  virtual void log(RoomEvent event, std::string_view room, std::string_view address,
                   std::string_view detail) = 0;
  // The room has ended and holds no connection or running game: it may be forgotten.
  virtual void room_ended(const std::string& code) = 0;
};

}  // namespace net
