// The room server on Boost.Beast: one thread runs every connection and the rooms' side
// of things (room_server.hpp); each room's game runs on a thread of its own and posts
// what it shows here.
#include <utility>  // before Asio: Boost 1.74's Asio uses std::exchange

#include <unistd.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <fstream>
#include <set>
#include <stdexcept>

#include "host/system/process_signals.hpp"
#include "net/rooms/room_http.hpp"
#include "net/web/web_rules.hpp"

namespace host::frontends::network {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint32_t max_header = 8 * 1024;
constexpr auto request_time = 10s;   // to send a request's header
constexpr auto response_time = 60s;  // to take the answer (the program is a few MiB)
constexpr int max_requests = 200;    // on one kept-alive connection
constexpr std::uintmax_t max_file = 64 * 1024 * 1024;
constexpr std::size_t max_room_text = 32;  // ?room= longer than any code: refused at once

std::string_view view(beast::string_view s) { return {s.data(), s.size()}; }

class Server;

// A connection that the server can cut when it stops.
class Live {
 public:
  virtual ~Live() = default;
  virtual void abort() = 0;
};

// One connection's place in the counts, given back when it goes.
class Ticket {
 public:
  Ticket(Server& server, std::string address, bool counted);
  Ticket(Ticket&& other) noexcept
      : server_(std::exchange(other.server_, nullptr)), address_(std::move(other.address_)),
        counted_(other.counted_) {}
  Ticket& operator=(Ticket&&) = delete;
  ~Ticket();
  const std::string& address() const { return address_; }

 private:
  Server* server_;
  std::string address_;
  bool counted_;
};

class Server {
 public:
  Server(const RoomHttpSettings& http, const RoomServerSettings& rooms, RoomLog& log);
  void run(const std::function<void(std::uint16_t)>& ready);

  asio::io_context io{1};
  const RoomHttpSettings settings;
  std::filesystem::path site;
  RoomServer rooms;
  CountPerAddress per_address;
  int connections = 0;
  std::set<Live*> live;

 private:
  void accept();
  void tick();
  void watch_stop();
  tcp::acceptor acceptor_{io};
  asio::steady_timer tick_{io}, stop_watch_{io};
  Clock::time_point stop_deadline_{};
  bool done_ = false;
};

Ticket::Ticket(Server& server, std::string address, bool counted)
    : server_(&server), address_(std::move(address)), counted_(counted) {
  ++server_->connections;
}

Ticket::~Ticket() {
  if (server_ == nullptr) return;
  --server_->connections;
  if (counted_) server_->per_address.give_back(address_);
}

// --- a joiner's WebSocket -------------------------------------------------------------
class Socket final : public RoomLink, public Live, public std::enable_shared_from_this<Socket> {
 public:
  Socket(Server& server, Ticket ticket, std::string address, beast::tcp_stream stream)
      : server_(server), ticket_(std::move(ticket)), address_(std::move(address)),
        ws_(std::move(stream)) {
    server_.live.insert(this);
  }
  ~Socket() override { server_.live.erase(this); }

  void start(http::request<http::empty_body> request, std::string room, bool watch) {
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = request_time;
    timeout.idle_timeout = server_.settings.idle;
    timeout.keep_alive_pings = false;
    ws_.set_option(timeout);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& r) { r.set(http::field::server, "ironpitbrawler"); }));
    ws_.read_message_max(server_.settings.max_message);
    ws_.binary(true);
    ws_.async_accept(request, [self = shared_from_this(), room = std::move(room),
                               watch](beast::error_code ec) mutable {
      if (ec) return self->abort();
      self->opened_ = true;
      self->server_.rooms.opened(*self, std::move(room), watch);
      self->read();
    });
  }

  void send(std::span<const std::uint8_t> bytes) override {
    if (!opened_ || closing_ || dead_) return;
    out_.emplace_back(bytes.begin(), bytes.end());
    queued_ += bytes.size();
    if (!writing_) write();
  }
  void close() override {
    if (closing_ || dead_) return;
    closing_ = true;
    if (!writing_) end();
  }
  void drop() override { abort(); }
  std::size_t queued() const override { return queued_; }
  std::string address() const override { return address_; }

  void abort() override {
    dead_ = true;
    beast::get_lowest_layer(ws_).close();  // what is pending ends, and with it the joiner
  }

 private:
  void read() {
    ws_.async_read(in_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec || !self->ws_.got_binary()) return self->leave();
      if (!self->dead_) {
        const auto data = self->in_.cdata();
        self->server_.rooms.message(*self,
                                    {static_cast<const std::uint8_t*>(data.data()), data.size()});
      }
      self->in_.consume(self->in_.size());
      self->read();
    });
  }

  void write() {
    writing_ = true;
    ws_.async_write(asio::buffer(out_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                      self->writing_ = false;
                      if (ec) return self->abort();
                      self->queued_ -= self->out_.front().size();
                      self->out_.pop_front();
                      if (!self->out_.empty())
                        self->write();
                      else if (self->closing_)
                        self->end();
                    });
  }

  // The closing handshake, once everything queued has gone.
  void end() {
    ws_.async_close(websocket::close_code::normal,
                    [self = shared_from_this()](beast::error_code) { self->abort(); });
  }

  // The read loop's end: the joiner is gone, however it went.
  void leave() {
    dead_ = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    if (opened_ && !left_) {
      left_ = true;
      server_.rooms.closed(*this);
    }
  }

  Server& server_;
  Ticket ticket_;
  std::string address_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer in_;
  std::deque<std::vector<std::uint8_t>> out_;
  std::size_t queued_ = 0;
  bool opened_ = false, writing_ = false, closing_ = false, dead_ = false, left_ = false;
};

// --- HTTP ----------------------------------------------------------------------------
class Visitor final : public Live, public std::enable_shared_from_this<Visitor> {
 public:
  Visitor(Server& server, Ticket ticket, tcp::socket socket)
      : server_(server), ticket_(std::move(ticket)), stream_(std::move(socket)) {
    server_.live.insert(this);
  }
  ~Visitor() override { server_.live.erase(this); }

  void read() {
    parser_.emplace();
    parser_->header_limit(max_header);
    parser_->body_limit(0);
    stream_.expires_after(request_time);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (ec) return self->abort();
                       self->handle(self->parser_->release());
                     });
  }

  void abort() override { stream_.close(); }

 private:
  // The client: the connection's address, or where it comes from the trusted proxy, the
  // last address its X-Forwarded-For names (the one the proxy itself saw).
  std::string client(const http::request<http::empty_body>& request) const {
    const std::string& from = ticket_.address();
    if (server_.settings.trusted_proxy.empty() || from != server_.settings.trusted_proxy)
      return from;
    std::string_view forwarded = view(request["X-Forwarded-For"]);
    const std::size_t comma = forwarded.rfind(',');
    if (comma != std::string_view::npos) forwarded.remove_prefix(comma + 1);
    while (!forwarded.empty() && forwarded.front() == ' ') forwarded.remove_prefix(1);
    while (!forwarded.empty() && forwarded.back() == ' ') forwarded.remove_suffix(1);
    beast::error_code ec;
    const auto address = asio::ip::make_address(std::string(forwarded), ec);
    return ec ? from : address.to_string();
  }

  void handle(http::request<http::empty_body> request) {
    ++requests_;
    const std::string_view target = view(request.target());
    if (websocket::is_upgrade(request)) return upgrade(std::move(request));
    if (request.method() != http::verb::get)
      return answer(request, http::status::method_not_allowed);
    if (target_path(target) == "/healthz") {
      if (server_.rooms.stopping()) return answer(request, http::status::service_unavailable);
      return answer(request, http::status::ok,
                    "ok: " + std::to_string(server_.rooms.rooms()) + " rooms\n");
    }
    const std::optional<std::filesystem::path> file =
        server_.site.empty() ? std::nullopt : site_file(server_.site, target);
    std::error_code ec;
    const auto size = file ? std::filesystem::file_size(*file, ec) : 0;
    if (!file || ec || size > max_file) return answer(request, http::status::not_found);
    std::string body(size, '\0');
    std::ifstream in(*file, std::ios::binary);
    if (!in.read(body.data(), static_cast<std::streamsize>(size)))
      return answer(request, http::status::not_found);
    answer(request, http::status::ok, std::move(body), content_type(*file));
  }

  void upgrade(http::request<http::empty_body> request) {
    const std::string_view target = view(request.target());
    if (target_path(target) != "/net") return answer(request, http::status::not_found);
    const std::optional<std::string> room = query_value(target, "room");
    if (!room || room->empty() || room->size() > max_room_text)
      return answer(request, http::status::bad_request);
    // Another site's page may not play here in its visitor's name.
    const std::string_view origin = view(request[http::field::origin]);
    if (!origin.empty() && !same_origin(origin, view(request[http::field::host])))
      return answer(request, http::status::forbidden);
    if (server_.rooms.stopping()) return answer(request, http::status::service_unavailable);
    const bool watch = query_value(target, "watch").value_or("") == "1";
    const std::string who = client(request);
    std::make_shared<Socket>(server_, std::move(ticket_), who, std::move(stream_))
        ->start(std::move(request), *room, watch);
  }

  void answer(const http::request<http::empty_body>& request, http::status status,
              std::string body = {}, std::string_view type = "text/plain; charset=utf-8") {
    if (status != http::status::ok) body = std::string(http::obsolete_reason(status)) + "\n";
    response_ = {};
    response_.result(status);
    response_.version(request.version());
    response_.set(http::field::server, "ironpitbrawler");
    response_.set(http::field::content_type, beast::string_view(type.data(), type.size()));
    response_.set(http::field::cache_control, "no-cache");
    response_.set("X-Content-Type-Options", "nosniff");
    response_.set("Referrer-Policy", "no-referrer");  // the address holds the room's code
    response_.set("X-Ironpitbrawler-Rooms", "1");     // the page offers to make a room
    if (status == http::status::method_not_allowed) response_.set(http::field::allow, "GET");
    response_.keep_alive(status == http::status::ok && request.keep_alive() &&
                         requests_ < max_requests);
    response_.body() = std::move(body);
    response_.prepare_payload();
    stream_.expires_after(response_time);
    http::async_write(stream_, response_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec || !self->response_.keep_alive()) {
                          beast::error_code ignored;
                          self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                          return;
                        }
                        self->read();
                      });
  }

  Server& server_;
  Ticket ticket_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_{2 * max_header};
  std::optional<http::request_parser<http::empty_body>> parser_;
  http::response<http::string_body> response_;
  int requests_ = 0;
};

// --- the server ------------------------------------------------------------------------
Server::Server(const RoomHttpSettings& http, const RoomServerSettings& room_settings, RoomLog& log)
    : settings(http),
      rooms(
          room_settings, [this](std::function<void()> work) { asio::post(io, std::move(work)); },
          log),
      per_address(http.connections_per_address) {
  if (!settings.site.empty()) site = settings.site;
  beast::error_code ec;
  const auto address = asio::ip::make_address(settings.address, ec);
  if (ec) throw std::runtime_error("'" + settings.address + "' is no address to listen on");
  const tcp::endpoint where(address, settings.port);
  const std::string text = settings.address + ":" + std::to_string(settings.port);
  acceptor_.open(where.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(where, ec);
  if (!ec) acceptor_.listen(512, ec);
  if (ec) throw std::runtime_error("cannot listen on TCP " + text + " (" + ec.message() + ")");
}

void Server::accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (done_) return;
    if (!ec) {
      beast::error_code e;
      const auto from = socket.remote_endpoint(e);
      const std::string address = e ? "?" : from.address().to_string();
      // The proxy's own connections stand for many clients: only the total holds them.
      const bool proxy = !settings.trusted_proxy.empty() && address == settings.trusted_proxy;
      if (e || connections >= settings.connections || (!proxy && !per_address.take(address))) {
        socket.close(e);
      } else {
        std::make_shared<Visitor>(*this, Ticket(*this, address, !proxy), std::move(socket))->read();
      }
    }
    accept();
  });
}

void Server::tick() {
  tick_.expires_after(1s);
  tick_.async_wait([this](beast::error_code ec) {
    if (ec || done_) return;
    rooms.tick(Clock::now());
    tick();
  });
}

void Server::watch_stop() {
  stop_watch_.expires_after(50ms);
  stop_watch_.async_wait([this](beast::error_code ec) {
    if (ec || done_) return;
    const auto now = Clock::now();
    if (host::requested_stop() != 0 && !rooms.stopping()) {
      rooms.stop("The server is restarting.");
      stop_deadline_ = now + settings.stop_wait;
    }
    if (rooms.stopping() && (rooms.idle() || now >= stop_deadline_)) {
      done_ = true;
      beast::error_code ignored;
      acceptor_.close(ignored);
      tick_.cancel();
      for (Live* l : std::set<Live*>(live)) l->abort();
      return;
    }
    watch_stop();
  });
}

void Server::run(const std::function<void(std::uint16_t)>& ready) {
  accept();
  tick();
  watch_stop();
  ready(acceptor_.local_endpoint().port());
  io.run();
}

}  // namespace

void run_room_server(const RoomHttpSettings& http, const RoomServerSettings& rooms, RoomLog& log,
                     const std::function<void(std::uint16_t)>& ready) {
  host::catch_stop_signals();
  auto server = std::make_unique<Server>(http, rooms, log);
  server->run(ready);
  if (!server->rooms.idle()) {
    // A game that does not end when told would hold its thread for ever: go without it.
    std::fprintf(stderr, "ironpitbrawler: %zu rooms did not end in time\n", server->rooms.rooms());
    std::fflush(nullptr);
    _exit(1);
  }
}

}  // namespace host::frontends::network
