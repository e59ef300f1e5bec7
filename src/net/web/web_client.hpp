// A WebSocket client of a room server: the name resolved, the TCP connection, TLS
// where asked, the handshake, then binary messages both ways. What comes waits in a
// queue bounded in bytes and messages until taken; a server that sends more than that
// unread is cut, and failure() says so. It runs on the io_context it is given, on that
// context's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace net {

struct WebClientSettings {
  std::string host;  // a name, an IPv4 address, or an IPv6 one without its brackets
  std::uint16_t port = 0;
  bool tls = false;
  std::string target;                              // "/net?room=K7QZP3MA"
  std::size_t max_message = 64 * 1024;             // a whole screen is about 21 KiB
  std::size_t max_queued_bytes = 4 * 1024 * 1024;  // what came and was not taken yet
  std::size_t max_queued_messages = 4096;
  std::chrono::seconds handshake{5};  // the WebSocket's own handshake
  std::chrono::seconds idle{15};      // the server answers a ping every second
};

class WebClient {
 public:
  using Clock = std::chrono::steady_clock;
  // "" once the WebSocket is open, else why not in a line.
  using Done = std::function<void(const std::string& error)>;

  // ca_file: the authorities TLS trusts, PEM ("": the system's). Throws
  // std::runtime_error for TLS in a build without it.
  WebClient(boost::asio::io_context& io, WebClientSettings settings,
            const std::string& ca_file = "");
  ~WebClient();
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // Connects by `give_up` (the WebSocket's handshake has its own time after that);
  // `done` follows in every case.
  void connect(Clock::time_point give_up, Done done);
  void send(std::span<const std::uint8_t> bytes);
  // The first message that came and was not taken yet.
  std::optional<std::vector<std::uint8_t>> take();
  bool waiting() const;  // a message waits to be taken
  // Called whenever a message has come or the connection has gone.
  void on_event(std::function<void()> event);
  // Closed, cut or refused: nothing more comes.
  bool gone() const;
  // Gone without a close frame from the server (a reset, an end of stream or silence):
  // the server or the way to it was lost, not closed.
  bool lost() const;
  // Why it was cut ("" for an ordinary end): the server sent more than the bounds.
  const std::string& failure() const;
  // The closing handshake after what is queued; `done` once it is over either way.
  void close(std::function<void()> done);
  void cut();                 // at once
  std::string where() const;  // "HOST:PORT"
  std::uint64_t bytes_received() const;
  std::uint64_t bytes_sent() const;

  // Why `path` will not do as a --ca-file ("" when it will): missing, unreadable, or no
  // PEM certificates.
  static std::string ca_file_fault(const std::string& path);
  // Whether this build speaks TLS.
  static bool has_tls();

  class Connection;

 private:
  std::unique_ptr<Connection> connection_;
};

}  // namespace net
