// The host's web server: the page's files over HTTP and the joiners' WebSocket at
// /net?code=CODE, one message per binary frame. Only this header is seen outside it.
// Its joiners keep to the owner's admission table as the ENet host's do.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "net/admission/admission.hpp"
#include "net/web/peer_link.hpp"

namespace net {

struct WebServerSettings {
  std::string address = "0.0.0.0";  // an IPv4 address to listen on
  std::uint16_t port = 0;           // 0: any free port
  std::string site;                 // the page's folder, or "" for none
  std::string code;  // plain; an upgrade from another site's page must bring it in its address
};

// What the server tells its owner; each link stays valid until its left(). The server
// enters each upgraded joiner in the table itself (and takes it out at its end); a
// place the table gives to a newcomer instead of another's goes by evict().
class WebPeers {
 public:
  virtual ~WebPeers() = default;
  virtual void joined(PeerLink& link) = 0;
  virtual void message(PeerLink& link, std::span<const std::uint8_t> bytes) = 0;
  virtual void left(PeerLink& link) = 0;
  virtual void evict(PeerLink::Id id) = 0;  // drop it now, whatever carries it
};

class WebServer {
 public:
  virtual ~WebServer() = default;
  // Does what is ready, then waits up to wait_ms for a joiner's event or for `fd` (the
  // other transport's socket, or -1) to become readable.
  virtual void service(int wait_ms, int fd) = 0;
  // Cuts a joiner at once, without a word (its left() follows).
  virtual void drop(PeerLink::Id id) = 0;
  virtual std::uint16_t port() const = 0;
  virtual std::uint64_t bytes_sent() const = 0;  // WebSocket payload bytes
  virtual std::uint64_t refused() const = 0;     // requests and upgrades turned away
};

// Listens at once; throws std::runtime_error with a one-line message when it cannot.
// Null in a build without it.
std::unique_ptr<WebServer> start_web_server(const WebServerSettings& settings, WebPeers& peers,
                                            Admission& admission);

// Web joiners' ids in the table: apart from the ENet host's.
constexpr PeerLink::Id web_peer_bit = PeerLink::Id{1} << 63;

}  // namespace net
