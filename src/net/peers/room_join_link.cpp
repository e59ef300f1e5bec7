// A WebSocket client on Boost.Beast, run on the joiner's own thread: poll() runs its
// reads and writes for as long as it may wait.
#include <utility>  // before Asio: Boost 1.74's Asio uses std::exchange

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <stdexcept>
#include <vector>
#ifdef IRONPIT_TLS
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#endif

#include "net/peers/room_join_link.hpp"

namespace host::frontends::network {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto connect_wait = 5s;                // the WebSocket's own handshake
constexpr std::size_t max_incoming = 64 * 1024;  // a whole screen is about 21 KiB

std::string encoded(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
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

// Stream: the TCP stream, or TLS around it.
template <typename Stream>
class RoomJoinLink final : public JoinLink {
 public:
  template <typename... Args>
  RoomJoinLink(const RoomUrl& url, std::string target, Args&&... args)
      : url_(url), target_(std::move(target)), ws_(io_, std::forward<Args>(args)...) {}

  bool connect(Clock::time_point give_up) override {
    if (open_) return false;  // once gone, a room's link is not made again
    give_up_ = give_up;
    beast::error_code ec;
    tcp::resolver resolver(io_);
    const auto found = resolver.resolve(url_.host, std::to_string(url_.port), ec);
    if (ec) throw std::runtime_error("cannot find " + url_.host + ": " + ec.message());
    auto& tcp_layer = beast::get_lowest_layer(ws_);
    tcp_layer.expires_at(give_up);
    bool done = false;
    tcp_layer.async_connect(found, [&](beast::error_code e, const tcp::endpoint&) {
      ec = e;
      done = true;
    });
    run_until(done);
    if (ec)
      throw std::runtime_error("no room server answers at " + where() + " (" + ec.message() + ")");
#ifdef IRONPIT_TLS
    if constexpr (!std::is_same_v<Stream, beast::tcp_stream>) {
      if (!SSL_set_tlsext_host_name(ws_.next_layer().native_handle(), url_.host.c_str()))
        throw std::runtime_error("TLS: cannot name " + url_.host);
      ws_.next_layer().set_verify_callback(asio::ssl::host_name_verification(url_.host));
      done = false;
      ws_.next_layer().async_handshake(asio::ssl::stream_base::client, [&](beast::error_code e) {
        ec = e;
        done = true;
      });
      if (!run_until(done)) return false;
      if (ec) throw std::runtime_error("TLS with " + where() + " failed: " + ec.message());
    }
#endif
    tcp_layer.expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = connect_wait;
    timeout.idle_timeout = 15s;  // the server answers a ping every second
    timeout.keep_alive_pings = false;
    ws_.set_option(timeout);
    ws_.read_message_max(max_incoming);
    ws_.binary(true);
    done = false;
    const std::string host =
        url_.host.find(':') != std::string::npos ? "[" + url_.host + "]" : url_.host;
    ws_.async_handshake(host + ":" + std::to_string(url_.port), target_, [&](beast::error_code e) {
      ec = e;
      done = true;
    });
    if (!run_until(done)) return false;
    if (ec)
      throw std::runtime_error("the room server at " + where() + " refused the link (" +
                               ec.message() + ")");
    open_ = true;
    read();
    return true;
  }

  void send(std::span<const std::uint8_t> bytes) override {
    if (!open_) return;
    out_.emplace_back(bytes.begin(), bytes.end());
    sent_ += bytes.size();
    if (!writing_) write();
    io_.restart();
    io_.poll();
  }

  bool poll(int wait_ms, const Take& take) override {
    if (take_next(take)) return true;
    if (gone_) return false;
    io_.restart();
    io_.poll();
    const auto until = Clock::now() + std::chrono::milliseconds(wait_ms);
    while (in_.empty() && !gone_ && Clock::now() < until) {
      io_.restart();
      io_.run_one_until(until);
    }
    return take_next(take);
  }

  bool gone() const override { return gone_ && in_.empty(); }

  void leave() override {
    if (!open_ || gone_) return;
    bool done = false;
    const auto give_up = Clock::now() + 1s;
    auto finish = [&] {
      ws_.async_close(websocket::close_code::normal, [&](beast::error_code) { done = true; });
    };
    if (writing_) {
      closing_ = [finish] { finish(); };
    } else {
      finish();
    }
    while (!done && Clock::now() < give_up) {
      io_.restart();
      io_.run_one_until(give_up);
    }
    gone_ = true;
  }

  std::string where() const override { return url_.host + ":" + std::to_string(url_.port); }
  std::uint64_t bytes_received() const override { return received_; }
  std::uint64_t bytes_sent() const override { return sent_; }

 private:
  // Runs the connection's steps until `done` or the connection's deadline.
  bool run_until(const bool& done) {
    while (!done && Clock::now() < give_up_) {
      io_.restart();
      io_.run_one_until(give_up_);
    }
    return done;
  }

  bool take_next(const Take& take) {
    if (in_.empty()) {
      if (gone_ && !told_gone_) {
        told_gone_ = true;
        return true;  // the link's end, once: gone() says so
      }
      return false;
    }
    const std::vector<std::uint8_t> m = std::move(in_.front());
    in_.pop_front();
    take(m);
    return true;
  }

  void read() {
    ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t) {
      if (ec) {
        gone_ = true;
        return;
      }
      const auto data = buffer_.cdata();
      const auto* bytes = static_cast<const std::uint8_t*>(data.data());
      in_.emplace_back(bytes, bytes + data.size());
      received_ += data.size();
      buffer_.consume(buffer_.size());
      read();
    });
  }

  void write() {
    writing_ = true;
    ws_.async_write(asio::buffer(out_.front()), [this](beast::error_code ec, std::size_t) {
      writing_ = false;
      if (ec) {
        gone_ = true;
        return;
      }
      out_.pop_front();
      if (!out_.empty()) {
        write();
      } else if (closing_) {
        auto c = std::move(closing_);
        closing_ = nullptr;
        c();
      }
    });
  }

  RoomUrl url_;
  std::string target_;
  asio::io_context io_{1};
  websocket::stream<Stream> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::vector<std::uint8_t>> in_, out_;
  std::function<void()> closing_;
  Clock::time_point give_up_{};
  bool open_ = false, writing_ = false, gone_ = false, told_gone_ = false;
  std::uint64_t received_ = 0, sent_ = 0;
};

#ifdef IRONPIT_TLS
// The system's certificates, checked against the server's name.
asio::ssl::context& tls_context() {
  static asio::ssl::context context = [] {
    asio::ssl::context c(asio::ssl::context::tls_client);
    c.set_default_verify_paths();
    c.set_verify_mode(asio::ssl::verify_peer);
    return c;
  }();
  return context;
}
#endif

}  // namespace

bool room_links_have_tls() {
#ifdef IRONPIT_TLS
  return true;
#else
  return false;
#endif
}

std::unique_ptr<JoinLink> room_join_link(const RoomUrl& url, const std::string& room, bool watch) {
  std::string target = "/net?room=" + encoded(room);
  if (watch) target += "&watch=1";
  if (!url.tls) return std::make_unique<RoomJoinLink<beast::tcp_stream>>(url, target);
#ifdef IRONPIT_TLS
  return std::make_unique<RoomJoinLink<beast::ssl_stream<beast::tcp_stream>>>(url, target,
                                                                              tls_context());
#else
  throw std::runtime_error(
      "this build speaks no TLS (built without libssl-dev): use an http:// link");
#endif
}

}  // namespace host::frontends::network
