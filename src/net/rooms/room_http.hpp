// The room server's HTTP side: the page's files, GET /healthz, and the WebSocket at
// /net?room=CODE (or room=new, and &watch=1) for each joiner, on Boost.Beast. Only this
// header is seen outside it.
#pragma once

#include <cstdint>
#include <string>

#include "net/rooms/room_server.hpp"

namespace net {

struct RoomHttpSettings {
  std::string address = "127.0.0.1";   // to listen on
  std::uint16_t port = 8080;           // 0: any free port
  std::string site;                    // the page's folder, or "" for none
  std::string trusted_proxy;           // its X-Forwarded-For names the client, or ""
  int connections = 4096;              // at once, in all
  int connections_per_address = 24;    // a browser opens about six for a page
  int unseated_share = 25;             // % of `connections` for those not yet seated
  int ipv6_prefix = 64;                // IPv6 addresses count by groups of this prefix
  std::chrono::seconds idle{15};       // a joiner pings every second
  std::chrono::seconds stop_wait{10};  // a stop waits this long for the rooms to end
  int workers = 1;                     // threads that run the rooms and their connections
};

// Runs the server until a stop signal (host::catch_stop_signals) has ended every room;
// `ready(port)` once it listens. Throws std::runtime_error with a one-line message when
// it cannot listen.
void run_room_server(const RoomHttpSettings& http, const RoomServerSettings& rooms, RoomLog& log,
                     const std::function<void(std::uint16_t)>& ready);

}  // namespace net
