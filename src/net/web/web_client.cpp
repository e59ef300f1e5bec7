// The WebSocket client on Boost.Beast, over TCP or TLS (the system's certificates,
// checked against the server's name).
#include <utility>  // before Asio: Boost 1.74's Asio uses std::exchange

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <stdexcept>
#ifdef IRONPIT_TLS
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#endif

#include "net/web/web_client.hpp"

namespace net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

#ifdef IRONPIT_TLS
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

// What does not depend on the stream: the queues, the counts, the state.
class WebClient::Connection {
 public:
  explicit Connection(WebClientSettings s) : settings(std::move(s)) {}
  virtual ~Connection() = default;
  virtual void connect(Clock::time_point give_up, Done done) = 0;
  virtual void write() = 0;
  virtual void close(std::function<void()> done) = 0;
  virtual void cut() = 0;

  std::string where() const { return settings.host + ":" + std::to_string(settings.port); }
  void event() {
    if (on_event) on_event();
  }
  // A message came: it waits, within the bounds.
  void came(const std::uint8_t* bytes, std::size_t size) {
    received += size;
    in.emplace_back(bytes, bytes + size);
    in_bytes += size;
    if (in.size() > settings.max_queued_messages || in_bytes > settings.max_queued_bytes) {
      failure = "the room server at " + where() + " sent more than we could take (" +
                std::to_string(in.size()) + " messages, " + std::to_string(in_bytes) +
                " bytes unread)";
      cut();
    }
  }

  const WebClientSettings settings;
  std::deque<std::vector<std::uint8_t>> in, out;
  std::size_t in_bytes = 0;
  std::function<void()> on_event, closing;
  std::string failure;
  bool open = false, writing = false, gone = false;
  bool lost = false;  // it ended without a close frame from the server
  std::uint64_t received = 0, sent = 0;
};

namespace {

template <typename Stream>
class Link final : public WebClient::Connection {
 public:
  using Clock = WebClient::Clock;
  using Done = WebClient::Done;
  template <typename... Args>
  Link(asio::io_context& io, WebClientSettings s, Args&&... args)
      : Connection(std::move(s)), resolver_(io), ws_(io, std::forward<Args>(args)...) {}

  void connect(Clock::time_point give_up, Done done) override {
    done_ = std::move(done);
    beast::get_lowest_layer(ws_).expires_at(give_up);
    resolver_.async_resolve(
        settings.host, std::to_string(settings.port),
        [this](beast::error_code ec, const tcp::resolver::results_type& found) {
          if (ec) return fail("cannot find " + settings.host + ": " + ec.message());
          beast::get_lowest_layer(ws_).async_connect(
              found, [this](beast::error_code e, const tcp::endpoint&) {
                if (e)
                  return fail("no room server answers at " + where() + " (" + e.message() + ")");
                secure();
              });
        });
  }

  void write() override {
    writing = true;
    ws_.async_write(asio::buffer(out.front()), [this](beast::error_code ec, std::size_t n) {
      writing = false;
      if (ec) return end(ec);
      sent += n;
      out.pop_front();
      if (!out.empty()) {
        write();
      } else if (closing) {
        auto c = std::move(closing);
        closing = nullptr;
        c();
      }
    });
  }

  void close(std::function<void()> done) override {
    if (!open || gone) return done();
    auto finish = [this, done = std::move(done)] {
      ws_.async_close(websocket::close_code::normal, [this, done](beast::error_code) {
        gone = true;
        done();
      });
    };
    if (writing)
      closing = std::move(finish);
    else
      finish();
  }

  void cut() override {
    gone = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  void fail(const std::string& why) {
    gone = true;
    if (done_) std::exchange(done_, nullptr)(why);
  }

  void secure() {
#ifdef IRONPIT_TLS
    if constexpr (!std::is_same_v<Stream, beast::tcp_stream>) {
      if (!SSL_set_tlsext_host_name(ws_.next_layer().native_handle(), settings.host.c_str()))
        return fail("TLS: cannot name " + settings.host);
      ws_.next_layer().set_verify_callback(asio::ssl::host_name_verification(settings.host));
      ws_.next_layer().async_handshake(asio::ssl::stream_base::client, [this](beast::error_code e) {
        if (e) return fail("TLS with " + where() + " failed: " + e.message());
        handshake();
      });
      return;
    }
#endif
    handshake();
  }

  void handshake() {
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = settings.handshake;
    timeout.idle_timeout = settings.idle;
    timeout.keep_alive_pings = false;
    ws_.set_option(timeout);
    ws_.read_message_max(settings.max_message);
    ws_.binary(true);
    const std::string host =
        settings.host.find(':') != std::string::npos ? "[" + settings.host + "]" : settings.host;
    ws_.async_handshake(host + ":" + std::to_string(settings.port), settings.target,
                        [this](beast::error_code e) {
                          if (e)
                            return fail("the room server at " + where() + " refused the link (" +
                                        e.message() + ")");
                          open = true;
                          read();
                          std::exchange(done_, nullptr)("");
                        });
  }

  void read() {
    ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t) {
      if (ec) return end(ec);
      const auto data = buffer_.cdata();
      came(static_cast<const std::uint8_t*>(data.data()), data.size());
      buffer_.consume(buffer_.size());
      if (!gone) read();
      event();
    });
  }

  // Ours (closed or cut) once gone; else the server's close frame, or a lost link.
  void end(beast::error_code ec) {
    if (!gone) lost = ec != websocket::error::closed;
    gone = true;
    event();
  }

  tcp::resolver resolver_;
  websocket::stream<Stream> ws_;
  beast::flat_buffer buffer_;
  Done done_;
};

}  // namespace

WebClient::WebClient(asio::io_context& io, WebClientSettings settings) {
  if (!settings.tls) {
    connection_ = std::make_unique<Link<beast::tcp_stream>>(io, std::move(settings));
    return;
  }
#ifdef IRONPIT_TLS
  connection_ = std::make_unique<Link<beast::ssl_stream<beast::tcp_stream>>>(
      io, std::move(settings), tls_context());
#else
  throw std::runtime_error(
      "this build speaks no TLS (built without libssl-dev): use an http:// link");
#endif
}

WebClient::~WebClient() = default;

void WebClient::connect(Clock::time_point give_up, Done done) {
  connection_->connect(give_up, std::move(done));
}

void WebClient::send(std::span<const std::uint8_t> bytes) {
  Connection& c = *connection_;
  if (!c.open || c.gone) return;
  c.out.emplace_back(bytes.begin(), bytes.end());
  if (!c.writing) c.write();
}

std::optional<std::vector<std::uint8_t>> WebClient::take() {
  Connection& c = *connection_;
  if (c.in.empty()) return std::nullopt;
  std::vector<std::uint8_t> m = std::move(c.in.front());
  c.in.pop_front();
  c.in_bytes -= m.size();
  return m;
}

bool WebClient::waiting() const { return !connection_->in.empty(); }
void WebClient::on_event(std::function<void()> event) { connection_->on_event = std::move(event); }
bool WebClient::gone() const { return connection_->gone; }
bool WebClient::lost() const { return connection_->lost; }
const std::string& WebClient::failure() const { return connection_->failure; }
void WebClient::close(std::function<void()> done) { connection_->close(std::move(done)); }
void WebClient::cut() { connection_->cut(); }
std::string WebClient::where() const { return connection_->where(); }
std::uint64_t WebClient::bytes_received() const { return connection_->received; }
std::uint64_t WebClient::bytes_sent() const { return connection_->sent; }

bool WebClient::has_tls() {
#ifdef IRONPIT_TLS
  return true;
#else
  return false;
#endif
}

}  // namespace net
