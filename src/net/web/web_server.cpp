// The host's web server on Boost.Beast: the page's files, and the WebSocket at /net
// that carries the same messages as the ENet link, one per binary frame. It runs on
// the game's own thread: service() does what is ready and waits in between.
//
// Beast parses HTTP (within the header limit set here), does the WebSocket handshake,
// frames and unmasks messages, refuses a message over the size set here, answers
// pings and closes, and times out a handshake or an idle socket. This file adds what
// Beast leaves to its user: the counts of connections in all and per address, the
// time a request's header and its answer may take and the requests per connection;
// the page's Origin and an upgrade's code; and, through the host's admission table,
// the place an upgrade takes (refused when the table says so), its greeting deadline
// (the table's overdue are cut) and the cap on what waits to be written to a joiner
// (Beast writes one message at a time; the rest wait in a queue of our own).
#include <utility>  // before Asio: Boost 1.74's Asio uses std::exchange

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <fstream>
#include <map>
#include <set>

#include <stdexcept>
#include "net/admission/admission.hpp"

#include "net/web/web_rules.hpp"
#include "net/web/web_server.hpp"

namespace host::frontends::network {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// What one stranger may take over HTTP: connections, header bytes, time, requests,
// files. A WebSocket's place, greeting and queue are the admission table's.
constexpr int max_connections = 48;
constexpr int max_per_address = 12;  // a browser opens about six for one page
constexpr std::uint32_t max_header = 8 * 1024;
constexpr auto request_time = 10s;   // to send a request's header
constexpr auto response_time = 60s;  // to take the answer (the program is a few MiB)
constexpr int max_requests = 200;    // on one kept-alive connection
constexpr std::uintmax_t max_file = 64 * 1024 * 1024;
constexpr std::size_t max_message = 256;  // a joiner's messages are all far smaller
constexpr auto idle_time = 15s;           // a joiner pings every second
// The kernel's part of what waits for a peer, so that one that cannot keep up meets the
// table's cap soon (left to itself it would grow to megabytes); a whole screen is 21 KiB.
constexpr int send_buffer = 64 * 1024;

class Server;
class Joiner;

// Beast's string views are Boost's in this version.
std::string_view view(beast::string_view s) { return {s.data(), s.size()}; }

// A connection that the server can cut when it stops.
class Live {
 public:
  virtual ~Live() = default;
  virtual void abort() = 0;
};

// One connection's place in the counts, given back when it goes.
class Ticket {
 public:
  Ticket(Server& server, std::string address);
  Ticket(Ticket&& other) noexcept
      : server_(std::exchange(other.server_, nullptr)), address_(std::move(other.address_)) {}
  Ticket& operator=(Ticket&&) = delete;
  ~Ticket();
  const std::string& address() const { return address_; }

 private:
  Server* server_;
  std::string address_;
};

class Server final : public WebServer {
 public:
  Server(const WebServerSettings& settings, WebPeers& peers, Admission& table);
  ~Server() override;
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  void service(int wait_ms, int fd) override;
  void drop(PeerLink::Id id) override;
  std::uint16_t port() const override { return port_; }
  std::uint64_t bytes_sent() const override { return bytes_sent_; }
  std::uint64_t refused() const override { return refused_; }

  // For the sessions.
  asio::io_context io{1};
  WebPeers& peers;
  Admission& table;
  const WebServerSettings settings;
  std::filesystem::path site;
  std::map<std::string, int> per_address;
  int connections = 0;
  int events = 0;  // joiners' events handled in this service()
  bool stopping = false;
  std::uint64_t bytes_sent_ = 0, refused_ = 0;
  std::set<Live*> live;
  std::map<PeerLink::Id, Joiner*> joiners;  // each upgraded connection, by its place
  PeerLink::Id last_id = 0;

 private:
  void accept();

  tcp::acceptor acceptor_{io};
  asio::posix::stream_descriptor watch_{io};  // the other transport's socket, not ours
  bool watching_ = false, fd_ready_ = false;
  std::uint16_t port_ = 0;
};

Ticket::Ticket(Server& server, std::string address)
    : server_(&server), address_(std::move(address)) {
  ++server_->connections;
  ++server_->per_address[address_];
}

Ticket::~Ticket() {
  if (server_ == nullptr) return;
  --server_->connections;
  if (--server_->per_address[address_] <= 0) server_->per_address.erase(address_);
}

// --- the WebSocket -------------------------------------------------------------------
class Joiner final : public PeerLink, public Live, public std::enable_shared_from_this<Joiner> {
 public:
  // `id` holds a place in the table already.
  Joiner(Server& server, Ticket ticket, beast::tcp_stream stream, Id id)
      : server_(server), ticket_(std::move(ticket)), ws_(std::move(stream)), id_(id) {
    server_.live.insert(this);
    server_.joiners[id_] = this;
  }
  ~Joiner() override {
    server_.table.left(id_);
    server_.joiners.erase(id_);
    server_.live.erase(this);
  }

  Id id() const override { return id_; }

  void accept(http::request<http::empty_body> request) {
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = request_time;
    timeout.idle_timeout = idle_time;
    timeout.keep_alive_pings = false;
    ws_.set_option(timeout);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& r) { r.set(http::field::server, "ironpitbrawler"); }));
    ws_.read_message_max(max_message);
    ws_.binary(true);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->abort();
      self->joined_ = true;
      ++self->server_.events;
      self->server_.peers.joined(*self);
      self->read();
    });
  }

  bool send(std::span<const std::uint8_t> bytes) override {
    if (!joined_ || closing_ || dead_) return true;              // nothing more goes to it
    if (!server_.table.queued(id_, bytes.size())) return false;  // it cannot keep up
    out_.emplace_back(bytes.begin(), bytes.end());
    if (!writing_) write();
    return true;
  }

  void close() override {
    if (closing_ || dead_) return;
    closing_ = true;
    if (!writing_) end();
  }

  void abort() override {
    dead_ = true;
    server_.table.left(id_);               // its place is free at once
    beast::get_lowest_layer(ws_).close();  // what is pending ends, and with it the joiner
  }

 private:
  void read() {
    ws_.async_read(in_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec || !self->ws_.got_binary()) return self->leave();
      if (!self->closing_ && !self->dead_) {
        ++self->server_.events;
        const auto data = self->in_.cdata();
        self->server_.peers.message(*self,
                                    {static_cast<const std::uint8_t*>(data.data()), data.size()});
      }
      self->in_.consume(self->in_.size());
      self->read();
    });
  }

  void write() {
    writing_ = true;
    ws_.async_write(asio::buffer(out_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                      self->writing_ = false;
                      if (ec) return self->abort();
                      self->server_.bytes_sent_ += n;
                      self->server_.table.delivered(self->id_, self->out_.front().size());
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
    server_.table.left(id_);
    if (joined_ && !left_ && !server_.stopping) {
      left_ = true;
      ++server_.events;
      server_.peers.left(*this);
    }
  }

  Server& server_;
  Ticket ticket_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer in_;
  std::deque<std::vector<std::uint8_t>> out_;  // the first is being written
  Id id_;
  bool joined_ = false, writing_ = false, closing_ = false, dead_ = false, left_ = false;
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
  void handle(http::request<http::empty_body> request) {
    ++requests_;
    if (websocket::is_upgrade(request)) return upgrade(std::move(request));
    if (request.method() != http::verb::get)
      return answer(request, http::status::method_not_allowed);
    const std::optional<std::filesystem::path> file =
        server_.site.empty() ? std::nullopt : site_file(server_.site, view(request.target()));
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
    const std::string_view origin = view(request[http::field::origin]);
    const auto now = Clock::now();
    // A page of another site joins only with the code in its address: the upgrade is
    // judged before any of its messages is read (a wrong code waits as a hello's does).
    if (!origin.empty() && !same_origin(origin, view(request[http::field::host]))) {
      const std::optional<Refusal> refusal = server_.table.check_code(
          ticket_.address(), query_value(target, "code").value_or(""), server_.settings.code, now);
      if (refusal == Refusal::too_soon) return answer(request, http::status::too_many_requests);
      if (refusal) return answer(request, http::status::forbidden);
    }
    const Admission::Entry entry = server_.table.may_enter(ticket_.address(), now);
    if (!entry.accept) return answer(request, http::status::service_unavailable);
    if (entry.evict) server_.peers.evict(*entry.evict);
    const PeerLink::Id id = web_peer_bit | ++server_.last_id;
    server_.table.entered(id, ticket_.address(), now);
    std::make_shared<Joiner>(server_, std::move(ticket_), std::move(stream_), id)
        ->accept(std::move(request));
  }

  void answer(const http::request<http::empty_body>& request, http::status status,
              std::string body = {}, std::string_view type = "text/plain; charset=utf-8") {
    if (status != http::status::ok) ++server_.refused_;
    if (status != http::status::ok) body = std::string(http::obsolete_reason(status)) + "\n";
    response_ = {};
    response_.result(status);
    response_.version(request.version());
    response_.set(http::field::server, "ironpitbrawler");
    response_.set(http::field::content_type, beast::string_view(type.data(), type.size()));
    response_.set(http::field::cache_control, "no-cache");
    response_.set("X-Content-Type-Options", "nosniff");
    response_.set("Referrer-Policy", "no-referrer");  // the address holds the join code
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
Server::Server(const WebServerSettings& s, WebPeers& p, Admission& t)
    : peers(p), table(t), settings(s) {
  if (!settings.site.empty()) site = settings.site;
  beast::error_code ec;
  const auto address = asio::ip::make_address(settings.address, ec);
  if (ec) throw std::runtime_error("'" + settings.address + "' is no address to listen on");
  const tcp::endpoint where(address, settings.port);
  const std::string text = settings.address + ":" + std::to_string(settings.port);
  acceptor_.open(where.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(where, ec);
  if (!ec) acceptor_.listen(64, ec);
  if (ec)
    throw std::runtime_error("cannot listen on TCP " + text + " (" + ec.message() +
                             "; --web-port=PORT chooses another port)");
  port_ = acceptor_.local_endpoint().port();
  accept();
}

Server::~Server() {
  stopping = true;
  beast::error_code ec;
  acceptor_.close(ec);
  if (watch_.is_open()) {
    watch_.cancel(ec);
    io.restart();
    io.poll();
    (void)watch_.release();  // the socket is the other transport's to close
  }
  // Cuts every connection and lets their handlers end, which frees them.
  for (int round = 0; round < 100 && !live.empty(); ++round) {
    for (Live* l : std::set<Live*>(live)) l->abort();
    io.restart();
    io.poll();
  }
}

void Server::accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (stopping) return;
    if (!ec) {
      beast::error_code e;
      const auto from = socket.remote_endpoint(e);
      const std::string address = e ? "?" : from.address().to_string();
      const auto counted = per_address.find(address);
      if (e || connections >= max_connections ||
          (counted != per_address.end() && counted->second >= max_per_address)) {
        ++refused_;
        socket.close(e);
      } else {
        socket.set_option(asio::socket_base::send_buffer_size(send_buffer), e);
        std::make_shared<Visitor>(*this, Ticket(*this, address), std::move(socket))->read();
      }
    }
    accept();
  });
}

void Server::drop(PeerLink::Id id) {
  if (const auto found = joiners.find(id); found != joiners.end()) found->second->abort();
}

void Server::service(int wait_ms, int fd) {
  events = 0;
  io.restart();
  io.poll();
  if (events > 0 || wait_ms <= 0) return;
  if (fd >= 0 && !watch_.is_open()) watch_.assign(fd);
  fd_ready_ = false;
  if (fd >= 0 && !watching_) {
    watching_ = true;
    watch_.async_wait(asio::posix::stream_descriptor::wait_read, [this](beast::error_code ec) {
      watching_ = false;
      if (!ec) fd_ready_ = true;
    });
  }
  const auto until = Clock::now() + std::chrono::milliseconds(wait_ms);
  while (events == 0 && !fd_ready_ && Clock::now() < until) {
    if (io.run_one_until(until) == 0) {
      if (!io.stopped()) break;
      io.restart();
    }
  }
}

}  // namespace

std::unique_ptr<WebServer> start_web_server(const WebServerSettings& settings, WebPeers& peers,
                                            Admission& table) {
  return std::make_unique<Server>(settings, peers, table);
}

}  // namespace host::frontends::network
