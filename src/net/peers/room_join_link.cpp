// The native joiner's link to a room server: the web client (web_client.hpp) run on the
// joiner's own thread, poll() running its reads and writes for as long as it may wait.
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include "net/peers/room_join_link.hpp"
#include "net/web/web_client.hpp"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Wraps a WebClient, which does its work on an io_context, as a JoinLink to a room's WebSocket.
// The context has no thread of its own: its handlers run only inside connect(), send(), poll() and
// leave(), so a caller has to keep calling poll() for messages to move. The order is connect()
// once, then send() and poll() until gone(); renew() puts a new client on a new context, after
// which connect() may be called again. Room names are percent-encoded into the target, so "a b"
// becomes "a%20b".
std::string encoded(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Taken as unsigned so that the shift gives 0 to 15 as an index into hex: a char of -61 is
    // 0xC3 and comes out as %C3.
    const auto b = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
      out += c;
    } else {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return out;
}

std::string room_target(const std::string& room, bool watch) {
  return "/net?room=" + encoded(room) + (watch ? "&watch=1" : "");
}

class RoomJoinLink final : public JoinLink {
 public:
  RoomJoinLink(WebClientSettings settings, std::string ca_file, bool watch)
      : settings_(std::move(settings)), ca_file_(std::move(ca_file)), watch_(watch) {
    make();
  }

  bool connect(Clock::time_point give_up) override {
    if (tried_) return false;  // once gone, only renew() makes the link again
    tried_ = true;
    // Unset while the attempt is under way, empty once it succeeded, otherwise the reason it
    // failed, which is thrown. Running out of time leaves it unset and returns false.
    std::optional<std::string> error;
    client_->connect(give_up, [&](const std::string& e) { error = e; });
    while (!error && Clock::now() < give_up) run_one(give_up);
    if (!error) return false;
    if (!error->empty()) throw std::runtime_error(*error);
    return true;
  }

  bool renew(const std::string& room) override {
    client_->cut();
    // Set before make(), which builds the new client from settings_.
    settings_.target = room_target(room, watch_);
    make();
    return true;
  }

  void send(std::span<const std::uint8_t> bytes) override {
    client_->send(bytes);
    // A context that ran out of work counts as stopped, and poll() on it would return at once;
    // restart() clears that.
    io_->restart();
    io_->poll();
  }

  bool poll(int wait_ms, const Take& take) override {
    // What already waits is handed over before any I/O. Ready handlers then run even with a
    // wait_ms of 0, and only after them does the loop wait for a message, the end or the time.
    if (take_next(take)) return true;
    if (client_->gone()) return false;
    io_->restart();
    io_->poll();
    const auto until = Clock::now() + std::chrono::milliseconds(wait_ms);
    while (!client_->waiting() && !client_->gone() && Clock::now() < until) run_one(until);
    return take_next(take);
  }

  // Messages received before the end still count: the link is gone only when they have been taken
  // too.
  bool gone() const override { return client_->gone() && !client_->waiting(); }
  std::string failure() const override { return client_->failure(); }
  bool lost() const override { return client_->lost(); }

  void leave() override {
    if (client_->gone()) return;
    bool done = false;
    client_->close([&] { done = true; });
    // The close gets a second to finish; the link is cut after that either way.
    const auto give_up = Clock::now() + 1s;
    while (!done && Clock::now() < give_up) run_one(give_up);
    client_->cut();
  }

  std::string where() const override { return client_->where(); }
  std::uint64_t bytes_received() const override { return received_ + client_->bytes_received(); }
  std::uint64_t bytes_sent() const override { return sent_ + client_->bytes_sent(); }

 private:
  // A fresh client on a fresh context: nothing of the old connection's is left to run.
  void make() {
    // The old client's counts are added up before it is destroyed: 300 bytes on the first
    // connection and 50 on the second read as 350.
    if (client_) {
      received_ += client_->bytes_received();
      sent_ += client_->bytes_sent();
    }
    // The client goes before io_ is replaced, since it refers to the context it was built on.
    client_.reset();
    io_ = std::make_unique<boost::asio::io_context>(1);
    client_ = std::make_unique<WebClient>(*io_, settings_, ca_file_);
    tried_ = told_gone_ = false;
  }

  void run_one(Clock::time_point until) {
    io_->restart();
    io_->run_one_until(until);
  }

  bool take_next(const Take& take) {
    if (const auto m = client_->take()) {
      take(*m);
      return true;
    }
    if (client_->gone() && !told_gone_) {
      told_gone_ = true;
      return true;  // the link's end, once: gone() says so
    }
    return false;
  }

  WebClientSettings settings_;
  std::string ca_file_;
  bool watch_;
  std::unique_ptr<boost::asio::io_context> io_;
  std::unique_ptr<WebClient> client_;      // destroyed before the context it runs on
  std::uint64_t received_ = 0, sent_ = 0;  // by the connections before
  bool tried_ = false, told_gone_ = false;
};

}  // namespace

bool room_links_have_tls() { return WebClient::has_tls(); }

std::string ca_file_fault(const std::string& path) { return WebClient::ca_file_fault(path); }

std::unique_ptr<JoinLink> room_join_link(const RoomUrl& url, const std::string& room, bool watch,
                                         const std::string& ca_file) {
  WebClientSettings s;
  s.host = url.host;
  s.port = url.port;
  s.tls = url.tls;
  s.target = room_target(room, watch);
  return std::make_unique<RoomJoinLink>(std::move(s), ca_file, watch);
}

}  // namespace net
