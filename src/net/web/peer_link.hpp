// One joiner's connection as the host sees it, whatever carries it (an ENet peer, a
// WebSocket). Its id is its place in the host's admission table.
#pragma once

#include <cstdint>
#include <span>

namespace net {

class PeerLink {
 public:
  using Id = std::uint64_t;
  virtual ~PeerLink() = default;
  virtual Id id() const = 0;
  // One message, reliable and in order; false when what waits for the peer is over its
  // cap (it cannot keep up: drop it).
  virtual bool send(std::span<const std::uint8_t> bytes) = 0;
  // Ends the connection after what is queued; nothing more is taken from it.
  virtual void close() = 0;
};

}  // namespace net
