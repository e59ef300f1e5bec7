// How a joiner reaches its host, whatever carries the messages: ENet for the native
// program, the page's WebSocket in the browser.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace net {

class JoinLink {
 public:
  using Take = std::function<void(std::span<const std::uint8_t>)>;
  virtual ~JoinLink() = default;

  // Makes the connection by `give_up`; false when nobody answered. Once the host has
  // gone, a call starts a connection afresh where the link can (the page's cannot).
  virtual bool connect(std::chrono::steady_clock::time_point give_up) = 0;
  // One message, reliable and in order, sent at once.
  virtual void send(std::span<const std::uint8_t> bytes) = 0;
  // Waits up to wait_ms for something to come and hands over what came (a message to
  // `take`); false when nothing did. Once the host has gone, gone() says so.
  virtual bool poll(int wait_ms, const Take& take) = 0;
  virtual bool gone() const = 0;
  // Why the link was cut on our side ("" when the host went): a host that sent more
  // than a joiner takes.
  virtual std::string failure() const { return {}; }
  // Whether the link ended without the other side closing it (a connection reset or
  // timed out), once gone.
  virtual bool lost() const { return false; }
  // Once gone: the next connect() reaches the room `room` (its code) afresh, to be let
  // back in with a seat's token. False where the link cannot be made again.
  virtual bool renew(const std::string& room) {
    (void)room;
    return false;
  }
  // Leaves, after what is queued.
  virtual void leave() = 0;
  virtual std::string where() const = 0;  // "127.0.0.1:24737"
  virtual std::uint64_t bytes_received() const = 0;
  virtual std::uint64_t bytes_sent() const = 0;
};

}  // namespace net
