// The host's web server: the page's files over HTTP and the joiners' WebSocket at
// /net?code=CODE, one message per binary frame. Only this header is seen outside it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/frontends/network/peer_link.hpp"

namespace host::frontends::network {

struct WebServerSettings {
  std::string address = "0.0.0.0";  // an IPv4 address to listen on
  std::uint16_t port = 0;           // 0: any free port
  std::string site;                 // the page's folder, or "" for none
  std::string code;  // an upgrade from another site's page must bring it in its address
};

// What the server tells its owner; each link stays valid until its left().
class WebPeers {
 public:
  virtual ~WebPeers() = default;
  virtual void joined(PeerLink& link) = 0;
  virtual void message(PeerLink& link, std::span<const std::uint8_t> bytes) = 0;
  virtual void left(PeerLink& link) = 0;
};

class WebServer {
 public:
  virtual ~WebServer() = default;
  // Does what is ready, then waits up to wait_ms for a joiner's event or for `fd` (the
  // other transport's socket, or -1) to become readable.
  virtual void service(int wait_ms, int fd) = 0;
  virtual std::uint16_t port() const = 0;
  virtual std::uint64_t bytes_sent() const = 0;  // WebSocket payload bytes
  virtual std::uint64_t refused() const = 0;     // requests and upgrades turned away
};

// Listens at once; throws std::runtime_error with a one-line message when it cannot.
// Null in a build without it.
std::unique_ptr<WebServer> start_web_server(const WebServerSettings& settings, WebPeers& peers);

}  // namespace host::frontends::network
