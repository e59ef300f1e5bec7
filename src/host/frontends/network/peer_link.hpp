// One joiner's connection as the host sees it, whatever carries it (an ENet peer, a
// WebSocket).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace host::frontends::network {

class PeerLink {
 public:
  virtual ~PeerLink() = default;
  // One message, reliable and in order; a link that cannot keep up is dropped.
  virtual void send(std::span<const std::uint8_t> bytes) = 0;
  // Ends the connection after what is queued; nothing more is taken from it.
  virtual void close() = 0;
  // Welcomed into the game: no longer a stranger waiting for its greeting.
  virtual void admit() {}
  // The remote address without the port: a wrong code from it makes it wait.
  virtual std::string address() const = 0;
};

}  // namespace host::frontends::network
