// The HTTP and WebSocket core on Boost.Beast.
//
// Beast parses HTTP (within the header limit set here), does the WebSocket handshake,
// frames and unmasks messages, refuses a message over the size set here, answers pings
// and closes, and times out a handshake or an idle socket. This file adds what Beast
// leaves to its user: the counts of connections in all and per address, the time a
// request's header and its answer may take and the requests per connection, the site's
// files in memory, the bound on what waits to be written to a WebSocket (Beast writes
// one message at a time; the rest wait in a queue of our own), and the stop's deadline.
#include <utility>  // before Asio: Boost 1.74's Asio uses std::exchange

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <deque>
#include <fstream>
#include <list>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "net/admission/address_limits.hpp"
#include "net/web/web_core.hpp"
#include "net/web/web_rules.hpp"

namespace net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// What one stranger's request may take: header bytes, time, requests per connection.
constexpr std::uint32_t max_header = 8 * 1024;
constexpr auto request_time = 10s;   // to send a request's header, or a WebSocket handshake
constexpr auto response_time = 60s;  // to take the answer (the program is a few MiB)
constexpr int max_requests = 200;    // on one kept-alive connection
// The kernel's part of what waits for a peer: without a bound of ours it grows to
// megabytes, and a WebSocket that cannot keep up would meet its queue's cap late.
constexpr int send_buffer = 64 * 1024;

// Beast's string views are Boost's in this version.
std::string_view view(beast::string_view s) { return {s.data(), s.size()}; }
beast::string_view bview(std::string_view s) { return {s.data(), s.size()}; }

}  // namespace

Site::Site(const std::filesystem::path& folder, std::vector<std::string>& left_out) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && name.front() == '.') {
      it.disable_recursion_pending();  // hidden: never served
      continue;
    }
    const std::string path = "/" + fs::relative(it->path(), folder, ec).generic_string();
    const std::optional<fs::path> file = site_file(folder, path);
    if (ec || !file) continue;  // a folder, or a link that leads out
    const std::uintmax_t size = fs::file_size(*file, ec);
    if (ec) continue;
    if (size > max_file || bytes_ + size > max_total) {
      left_out.push_back(path + " (" + std::to_string(size) + " bytes: over the " +
                         std::to_string((size > max_file ? max_file : max_total) >> 20) + " MiB " +
                         (size > max_file ? "a file" : "the site") + " may have)");
      continue;
    }
    File f{.body = std::string(size, '\0'), .type = content_type(*file)};
    std::ifstream in(*file, std::ios::binary);
    if (!in.read(f.body.data(), static_cast<std::streamsize>(size))) continue;
    bytes_ += size;
    files_.emplace(path, std::move(f));
  }
}

const Site::File* Site::find(std::string_view target) const {
  const std::optional<std::string> path = site_path(target);
  if (!path) return nullptr;
  const auto found = files_.find(*path);
  return found == files_.end() ? nullptr : &found->second;
}

namespace {

// A connection that the core can cut when it stops.
class Live {
 public:
  virtual ~Live() = default;
  // From any thread, while it is in the live set: it is cut soon, on its own thread.
  virtual void cut() = 0;
};

// `work` every `interval` until `finished`.
struct Repeat {
  asio::steady_timer timer;
  std::chrono::milliseconds interval;
  std::function<void()> work;
};

void arm(Repeat& r, const std::atomic<bool>& finished) {
  r.timer.expires_after(r.interval);
  r.timer.async_wait([&r, &finished](beast::error_code ec) {
    if (ec || finished) return;
    r.work();
    if (!finished) arm(r, finished);
  });
}

// A worker thread of the core's: its own io_context, so that what runs on it (its
// connections, its timers, its policy's work) needs no lock among its own.
class Lane final : public WebLane {
 public:
  explicit Lane(const std::atomic<bool>& finished) : finished_(finished) {}
  void post(std::function<void()> work) override { asio::post(io, std::move(work)); }
  void alarm_at(Clock::time_point when) override {
    alarm_.expires_at(when);  // a wait still pending ends as cancelled
    alarm_.async_wait([this](beast::error_code ec) {
      if (!ec && !finished_ && alarm_work_) alarm_work_();
    });
  }
  void on_alarm(std::function<void()> work) override { alarm_work_ = std::move(work); }
  void every(std::chrono::milliseconds interval, std::function<void()> work) override {
    repeats_.push_back({asio::steady_timer(io), interval, std::move(work)});
    arm(repeats_.back(), finished_);
  }
  void start() {
    thread_ = std::thread([this] { io.run(); });
  }
  // Its timers end; its thread ends once its connections have gone.
  void finish() {
    asio::post(io, [this] {
      alarm_.cancel();
      for (Repeat& r : repeats_) r.timer.cancel();
    });
    guard_.reset();
  }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

  asio::io_context io{1};

 private:
  const std::atomic<bool>& finished_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_{io.get_executor()};
  asio::steady_timer alarm_{io};
  std::function<void()> alarm_work_;
  std::list<Repeat> repeats_;
  std::thread thread_;
};

}  // namespace

class WebCore::State {
 public:
  State(WebCoreSettings s, WebPolicy& p)
      : settings(std::move(s)), policy(p), per_address(settings.connections_per_address) {
    for (int i = 0; i < settings.lanes; ++i) lanes.push_back(std::make_unique<Lane>(finished));
  }

  void accept();
  void cut();

  asio::io_context io{1};
  const WebCoreSettings settings;
  WebPolicy& policy;
  Site site;
  std::vector<std::unique_ptr<Lane>> lanes;
  // The counts, the places and the live set: the lanes' connections come and go too.
  std::mutex mutex;
  CountPerAddress per_address;  // by address group
  // Every connection's place, oldest first: whose it is, and whether it is seated or
  // let go already (cut, not yet gone).
  struct Place {
    std::string group;
    bool counted = false, seated = false, dying = false;
    Live* live = nullptr;
  };
  std::list<Place> places;
  Live* victim(const std::string& group, bool unseated_only);
  int connections = 0;
  int seated = 0, dying = 0;    // of `connections`; a dying one is neither seated nor not
  std::atomic<int> events = 0;  // WebSocket events handled in this service()
  bool stopping = false;
  std::atomic<bool> finished = false;
  std::atomic<std::uint64_t> bytes_sent = 0;
  std::uint64_t refused = 0;
  std::set<Live*> live;
  tcp::acceptor acceptor{io};
  asio::posix::stream_descriptor watch{io};  // another's socket, not ours
  bool watching = false, fd_ready = false;
  std::list<Repeat> repeats;
  asio::steady_timer grace{io};
};

namespace {

// One connection's place in the counts, given back when it goes.
class Ticket {
 public:
  Ticket(WebCore::State& state, std::string address, std::string group, bool counted)
      : state_(&state), address_(std::move(address)) {
    const std::lock_guard lock(state_->mutex);
    ++state_->connections;
    place_ = state_->places.insert(state_->places.end(),
                                   {.group = std::move(group), .counted = counted});
  }
  Ticket(Ticket&& other) noexcept
      : state_(std::exchange(other.state_, nullptr)), address_(std::move(other.address_)),
        place_(other.place_) {}
  Ticket& operator=(Ticket&&) = delete;
  ~Ticket() {
    if (state_ == nullptr) return;
    const std::lock_guard lock(state_->mutex);
    --state_->connections;
    if (place_->dying) --state_->dying;
    if (place_->seated && !place_->dying) --state_->seated;
    if (place_->counted) state_->per_address.give_back(place_->group);
    state_->places.erase(place_);
  }
  const std::string& address() const { return address_; }
  void held_by(Live* live) {
    if (state_ == nullptr) return;  // moved on, to a lane
    const std::lock_guard lock(state_->mutex);
    place_->live = live;
  }
  // Counted from now on under the client's group, `group`, if that has a place left.
  bool count_as(std::string group) {
    const std::lock_guard lock(state_->mutex);
    if (place_->counted) return true;
    if (!state_->per_address.take(group)) return false;
    place_->group = std::move(group);
    place_->counted = true;
    return true;
  }
  void seat() {
    const std::lock_guard lock(state_->mutex);
    if (place_->seated) return;
    place_->seated = true;
    if (!place_->dying) ++state_->seated;
  }

 private:
  WebCore::State* state_;
  std::string address_;  // the connection's own
  std::list<WebCore::State::Place>::iterator place_;
};

// --- a WebSocket -----------------------------------------------------------------------
class Session final : public WebSocket, public Live, public std::enable_shared_from_this<Session> {
 public:
  Session(WebCore::State& state, Ticket ticket, beast::tcp_stream stream,
          std::unique_ptr<WebSocketHandler> handler)
      : state_(state), ticket_(std::move(ticket)), ws_(std::move(stream)),
        in_(state.settings.peer.max_message), handler_(std::move(handler)) {
    {
      const std::lock_guard lock(state_.mutex);
      state_.live.insert(this);
    }
    ticket_.held_by(this);
  }
  ~Session() override {
    ticket_.held_by(nullptr);  // no longer one to cut, while its members go
    {
      const std::lock_guard lock(state_.mutex);
      state_.live.erase(this);
    }
    handler_.reset();  // the connection's very end, while the core is still whole
  }
  void cut() override {
    asio::post(ws_.get_executor(), [self = weak_from_this()] {
      if (const auto s = self.lock()) s->abort();
    });
  }

  void accept(http::request<http::empty_body> request) {
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = request_time;
    timeout.idle_timeout = state_.settings.idle;
    timeout.keep_alive_pings = false;
    ws_.set_option(timeout);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& r) { r.set(http::field::server, "ironpitbrawler"); }));
    ws_.read_message_max(state_.settings.peer.max_message);
    ws_.binary(true);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (ec || self->dead_) return self->abort();
      self->opened_ = true;
      ++self->state_.events;
      self->handler_->opened(*self);
      self->read();
    });
  }

  bool send(std::span<const std::uint8_t> bytes) override {
    if (!opened_ || closing_ || dead_) return true;  // nothing more goes to it
    if (out_.size() >= state_.settings.peer.max_queued_messages ||
        queued_ + bytes.size() > state_.settings.peer.max_queued_bytes)
      return false;
    // A written message's buffer is taken again: no allocation a message once warm.
    if (spare_.empty()) {
      out_.emplace_back(bytes.begin(), bytes.end());
    } else {
      out_.push_back(std::move(spare_.back()));
      spare_.pop_back();
      out_.back().assign(bytes.begin(), bytes.end());
    }
    queued_ += bytes.size();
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
    beast::get_lowest_layer(ws_).close();  // what is pending ends, and with it the session
  }
  std::size_t queued() const override { return queued_; }
  void seated() override { ticket_.seat(); }

 private:
  void read() {
    ws_.async_read(in_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec || !self->ws_.got_binary()) return self->leave();
      if (!self->closing_ && !self->dead_) {
        ++self->state_.events;
        const auto data = self->in_.cdata();
        self->handler_->message({static_cast<const std::uint8_t*>(data.data()), data.size()});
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
                      self->state_.bytes_sent += n;
                      const std::size_t size = self->out_.front().size();
                      self->queued_ -= size;
                      if (self->spare_.size() < max_spares)
                        self->spare_.push_back(std::move(self->out_.front()));
                      self->out_.pop_front();
                      self->handler_->sent(size);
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

  // The read loop's end: the peer is gone, however it went.
  void leave() {
    dead_ = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    if (opened_ && !left_ && !state_.finished) {
      left_ = true;
      ++state_.events;
      handler_->closed();
    }
  }

  WebCore::State& state_;
  Ticket ticket_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer in_;
  static constexpr std::size_t max_spares = 4;
  std::deque<std::vector<std::uint8_t>> out_;  // the first is being written
  std::vector<std::vector<std::uint8_t>> spare_;
  std::size_t queued_ = 0;
  std::unique_ptr<WebSocketHandler> handler_;
  bool opened_ = false, writing_ = false, closing_ = false, dead_ = false, left_ = false;
};

// --- HTTP ------------------------------------------------------------------------------
class Visitor final : public Live, public std::enable_shared_from_this<Visitor> {
 public:
  Visitor(WebCore::State& state, Ticket ticket, tcp::socket socket)
      : state_(state), ticket_(std::move(ticket)), stream_(std::move(socket)) {
    {
      const std::lock_guard lock(state_.mutex);
      state_.live.insert(this);
    }
    ticket_.held_by(this);
  }
  ~Visitor() override {
    ticket_.held_by(nullptr);  // no longer one to cut, while its members go
    const std::lock_guard lock(state_.mutex);
    state_.live.erase(this);
  }
  void cut() override {
    asio::post(stream_.get_executor(), [self = weak_from_this()] {
      if (const auto v = self.lock()) v->abort();
    });
  }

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

  void abort() { stream_.close(); }

 private:
  void handle(http::request<http::empty_body> request) {
    ++requests_;
    WebRequest r;
    r.method = request.method() == http::verb::get    ? WebRequest::Method::get
               : request.method() == http::verb::head ? WebRequest::Method::head
                                                      : WebRequest::Method::other;
    r.target = view(request.target());
    r.origin = view(request[http::field::origin]);
    r.host = view(request[http::field::host]);
    r.forwarded_for = view(request["X-Forwarded-For"]);
    r.address = ticket_.address();
    head_ = r.method == WebRequest::Method::head;
    if (websocket::is_upgrade(request)) {
      WebPolicy::Upgrade up = state_.policy.upgrade(r);
      if (up.handler && !up.client.empty() &&
          !ticket_.count_as(address_group(up.client, state_.settings.ipv6_prefix)))
        return answer(request, {.status = 429, .body = {}, .retry_after = 60});
      if (!up.handler)
        return answer(request, {.status = up.status, .body = {}, .retry_after = up.retry_after});
      if (up.lane >= 0 && up.lane < static_cast<int>(state_.lanes.size()))
        return to_lane(*state_.lanes[static_cast<std::size_t>(up.lane)], std::move(up.handler),
                       std::move(request));
      return std::make_shared<Session>(state_, std::move(ticket_), std::move(stream_),
                                       std::move(up.handler))
          ->accept(std::move(request));
    }
    if (r.method == WebRequest::Method::other)
      return answer(request,
                    {.status = static_cast<int>(http::status::method_not_allowed), .body = {}});
    if (std::optional<WebAnswer> a = state_.policy.answer(r)) return answer(request, std::move(*a));
    const Site::File* file = state_.site.find(r.target);
    if (file == nullptr) return answer(request, {.status = 404, .body = {}});
    file_ = file;
    answer(request, {.status = 200, .body = {}, .type = file->type});
  }

  // The connection goes to `lane`, which runs it from the handshake on: its socket is
  // taken off this thread's io_context and given to the lane's.
  void to_lane(Lane& lane, std::unique_ptr<WebSocketHandler> handler,
               http::request<http::empty_body> request) {
    ticket_.held_by(nullptr);  // no longer this visitor's to cut
    beast::error_code ec;
    tcp::socket& socket = stream_.socket();
    const tcp::endpoint local = socket.local_endpoint(ec);
    stream_.expires_never();
    if (ec) return;
    const int fd = socket.release(ec);
    if (ec) return;
    asio::post(lane.io, [&state = state_, &lane, fd, protocol = local.protocol(),
                         ticket = std::move(ticket_), handler = std::move(handler),
                         request = std::move(request)]() mutable {
      beast::error_code e;
      tcp::socket moved(lane.io);
      moved.assign(protocol, fd, e);
      if (e) {
        ::close(fd);
        return;
      }
      if (state.finished) return;  // the socket closes with `moved`
      std::make_shared<Session>(state, std::move(ticket), beast::tcp_stream(std::move(moved)),
                                std::move(handler))
          ->accept(std::move(request));
    });
  }

  // The answer: its body, or the site's file where one was found.
  void answer(const http::request<http::empty_body>& request, WebAnswer a) {
    const auto status = static_cast<http::status>(a.status);
    if (a.status != 200) {
      const std::lock_guard lock(state_.mutex);
      ++state_.refused;
      file_ = nullptr;
      a.body = std::string(http::obsolete_reason(status)) + "\n";
      a.type = "text/plain; charset=utf-8";
    }
    body_ = std::move(a.body);
    const std::string_view bytes = file_ != nullptr ? std::string_view(file_->body) : body_;
    response_ = {};
    response_.result(status);
    response_.version(request.version());
    response_.set(http::field::server, "ironpitbrawler");
    response_.set(http::field::content_type, bview(a.type));
    response_.set(http::field::cache_control,
                  file_ != nullptr
                      ? bview(cache_control(site_path(view(request.target())).value_or("")))
                      : "no-cache");
    response_.set("X-Content-Type-Options", "nosniff");
    response_.set("Referrer-Policy", "no-referrer");  // the address holds a join code
    for (const auto& [name, value] : state_.settings.headers) response_.set(name, value);
    if (status == http::status::method_not_allowed) response_.set(http::field::allow, "GET, HEAD");
    if (a.retry_after > 0) response_.set(http::field::retry_after, std::to_string(a.retry_after));
    response_.keep_alive(a.status == 200 && request.keep_alive() && requests_ < max_requests);
    response_.content_length(bytes.size());
    // HEAD: the same header, no body.
    response_.body() =
        head_ ? beast::span<const char>() : beast::span<const char>(bytes.data(), bytes.size());
    stream_.expires_after(response_time);
    http::async_write(stream_, response_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        self->file_ = nullptr;
                        if (ec || !self->response_.keep_alive()) {
                          beast::error_code ignored;
                          self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                          return;
                        }
                        self->read();
                      });
  }

  using Response = http::response<http::span_body<const char>>;
  WebCore::State& state_;
  Ticket ticket_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_{2 * max_header};
  std::optional<http::request_parser<http::empty_body>> parser_;
  Response response_;
  const Site::File* file_ = nullptr;  // the site's own copy, shared
  std::string body_;                  // an answer of the policy's
  bool head_ = false;
  int requests_ = 0;
};

}  // namespace

void WebCore::State::accept() {
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (finished) return;
    if (!ec) {
      beast::error_code e;
      const auto from = socket.remote_endpoint(e);
      const std::string address = e ? "?" : from.address().to_string();
      // A proxy's connections stand for many clients: only the total holds them, until
      // an upgrade names the client.
      const bool counted = settings.uncounted.empty() || address != settings.uncounted;
      const std::string group = counted ? address_group(address, settings.ipv6_prefix) : "";
      std::unique_lock lock(mutex);
      const int present = connections - dying;
      const int share = std::max(1, settings.connections * settings.unseated_share / 100);
      const bool crowded = present - seated >= share;
      Live* out = nullptr;
      bool refuse = e || (counted && per_address.count(group) >= settings.connections_per_address);
      if (!refuse && (present >= settings.connections || crowded)) {
        out = settings.make_room ? victim(group, crowded) : nullptr;
        refuse = out == nullptr;
      }
      if (refuse) {
        ++refused;
        lock.unlock();
        socket.close(e);
      } else {
        if (out != nullptr) out->cut();
        if (counted) per_address.take(group);
        lock.unlock();
        socket.set_option(asio::socket_base::send_buffer_size(send_buffer), e);
        std::make_shared<Visitor>(*this, Ticket(*this, address, group, counted), std::move(socket))
            ->read();
      }
    }
    accept();
  });
}

// The place a newcomer of `group` takes when the server (or the share not yet seated)
// is full: the newest of the group that holds the most, not yet seated ones first, when
// that group holds at least two more than the newcomer's. So however many addresses
// hold all the places, one with few still finds one.
Live* WebCore::State::victim(const std::string& group, bool unseated_only) {
  std::unordered_map<std::string, int> held;
  for (const Place& p : places)
    if (p.counted && !p.dying && p.live != nullptr && (!unseated_only || !p.seated))
      ++held[p.group];
  const std::string* most = nullptr;
  int count = 0;
  for (const auto& entry : held)
    if (entry.second > count) {
      count = entry.second;
      most = &entry.first;
    }
  const auto mine = held.find(group);
  if (most == nullptr || count < (mine == held.end() ? 0 : mine->second) + 2) return nullptr;
  Place* chosen = nullptr;
  for (Place& p : places)
    if (p.counted && !p.dying && p.live != nullptr && p.group == *most &&
        (!unseated_only || !p.seated) && (chosen == nullptr || chosen->seated || !p.seated))
      chosen = &p;
  if (chosen == nullptr) return nullptr;
  chosen->dying = true;
  ++dying;
  if (chosen->seated) --seated;
  return chosen->live;
}

void WebCore::State::cut() {
  const std::lock_guard lock(mutex);
  for (Live* l : live) l->cut();
}

WebCore::WebCore(WebCoreSettings settings, WebPolicy& policy)
    : state_(std::make_unique<State>(std::move(settings), policy)) {
  State& s = *state_;
  if (!s.settings.site.empty()) {
    std::vector<std::string> left_out;
    s.site = Site(s.settings.site, left_out);
    for (const std::string& file : left_out)
      std::fprintf(stderr, "ironpitbrawler: the site's %s is not served\n", file.c_str());
  }
  beast::error_code ec;
  const auto address = asio::ip::make_address(s.settings.address, ec);
  if (ec) throw std::runtime_error("'" + s.settings.address + "' is no address to listen on");
  const tcp::endpoint where(address, s.settings.port);
  const std::string text = s.settings.address + ":" + std::to_string(s.settings.port);
  s.acceptor.open(where.protocol(), ec);
  if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(where, ec);
  if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec)
    throw std::runtime_error("cannot listen on TCP " + text + " (" + ec.message() +
                             s.settings.listen_hint + ")");
  s.accept();
}

WebCore::~WebCore() {
  State& s = *state_;
  finish();
  beast::error_code ec;
  if (s.watch.is_open()) {
    s.watch.cancel(ec);
    s.io.restart();
    s.io.poll();
    (void)s.watch.release();  // the socket is another's to close
  }
  for (auto& lane : s.lanes) lane->join();
  // Cuts every connection and lets their handlers end, which frees them (the lanes' on
  // this thread now, theirs having ended).
  for (int round = 0; round < 100; ++round) {
    {
      const std::lock_guard lock(s.mutex);
      if (s.live.empty()) break;
    }
    s.cut();
    s.io.restart();
    s.io.poll();
    for (auto& lane : s.lanes) {
      lane->io.restart();
      lane->io.poll();
    }
  }
}

std::uint16_t WebCore::port() const { return state_->acceptor.local_endpoint().port(); }

void WebCore::service(int wait_ms, int fd) {
  State& s = *state_;
  s.events = 0;
  s.io.restart();
  s.io.poll();
  if (s.events > 0 || wait_ms <= 0) return;
  if (fd >= 0 && !s.watch.is_open()) s.watch.assign(fd);
  s.fd_ready = false;
  if (fd >= 0 && !s.watching) {
    s.watching = true;
    s.watch.async_wait(asio::posix::stream_descriptor::wait_read, [&s](beast::error_code ec) {
      s.watching = false;
      if (!ec) s.fd_ready = true;
    });
  }
  const auto until = Clock::now() + std::chrono::milliseconds(wait_ms);
  while (s.events == 0 && !s.fd_ready && Clock::now() < until) {
    if (s.io.run_one_until(until) == 0) {
      if (!s.io.stopped()) break;
      s.io.restart();
    }
  }
}

void WebCore::run() {
  State& s = *state_;
  for (auto& lane : s.lanes) lane->start();
  // The listener's wait keeps run() going until finish().
  s.io.restart();
  s.io.run();
  for (auto& lane : s.lanes) lane->join();
}

WebLane& WebCore::lane(int i) { return *state_->lanes.at(static_cast<std::size_t>(i)); }

void WebCore::post(std::function<void()> work) { asio::post(state_->io, std::move(work)); }

void WebCore::every(std::chrono::milliseconds interval, std::function<void()> work) {
  State& s = *state_;
  s.repeats.push_back({asio::steady_timer(s.io), interval, std::move(work)});
  arm(s.repeats.back(), s.finished);
}

void WebCore::stop(std::chrono::milliseconds grace) {
  State& s = *state_;
  if (s.stopping) return;
  s.stopping = true;
  s.grace.expires_after(grace);
  s.grace.async_wait([&s](beast::error_code ec) {
    if (!ec) s.cut();
  });
}

bool WebCore::stopping() const { return state_->stopping; }

void WebCore::finish() {
  State& s = *state_;
  if (s.finished) return;
  s.stopping = s.finished = true;
  beast::error_code ignored;
  s.acceptor.close(ignored);
  s.grace.cancel();
  for (Repeat& r : s.repeats) r.timer.cancel();
  for (auto& lane : s.lanes) lane->finish();
  s.cut();
}

std::size_t WebCore::connections() const {
  const std::lock_guard lock(state_->mutex);
  return static_cast<std::size_t>(state_->connections);
}
std::uint64_t WebCore::bytes_sent() const { return state_->bytes_sent; }
std::uint64_t WebCore::refused() const {
  const std::lock_guard lock(state_->mutex);
  return state_->refused;
}

}  // namespace net
