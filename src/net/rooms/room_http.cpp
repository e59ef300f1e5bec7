// The room server: the web core (web_core.hpp) with the rooms' policy. The core's own
// thread takes connections and answers requests; each WebSocket goes at its upgrade to
// the worker thread (a lane of the core's) that holds its room, which runs it, the room
// and the room's game (room_server.hpp) from then on.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "host/system/process_signals.hpp"
#include "net/rooms/room_http.hpp"
#include "net/web/web_core.hpp"
#include "net/web/web_rules.hpp"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t max_room_text = 32;  // ?room= longer than any code: refused at once
// However its clients behave, the stop cuts them this long after it began; those that
// read have heard why by then.
constexpr auto stop_grace = 2s;

// The client: the connection's address, or where it comes from the trusted proxy, the
// last address its X-Forwarded-For names (the one the proxy itself saw).
std::string client(const WebRequest& r, const std::string& trusted_proxy) {
  const std::string from(r.address);
  if (trusted_proxy.empty() || from != trusted_proxy) return from;
  std::string_view forwarded = r.forwarded_for;
  const std::size_t comma = forwarded.rfind(',');
  if (comma != std::string_view::npos) forwarded.remove_prefix(comma + 1);
  while (!forwarded.empty() && forwarded.front() == ' ') forwarded.remove_prefix(1);
  while (!forwarded.empty() && forwarded.back() == ' ') forwarded.remove_suffix(1);
  const std::optional<std::string> address = ip_address_text(forwarded);
  return address ? *address : from;
}

// /metrics is for the machine's own scraper: a loopback address that no proxy forwards.
bool metrics_reader(const WebRequest& r) {
  const std::string_view a = r.address;
  const bool loopback = a.starts_with("127.") || a == "::1" || a.starts_with("::ffff:127.");
  return loopback && r.forwarded_for.empty();
}

class Server;

// A joiner's WebSocket, a RoomLink to its worker's rooms once it is open.
class Socket final : public RoomLink, public WebSocketHandler {
 public:
  Socket(RoomServer& rooms, RoomDirectory& directory, int worker, std::string address,
         std::string room, bool watch, Clock::duration idle)
      : rooms_(rooms), directory_(directory), worker_(worker), address_(std::move(address)),
        room_(std::move(room)), watch_(watch), idle_(idle) {}
  ~Socket() override { directory_.unrouted(worker_); }

  void send(std::span<const std::uint8_t> bytes) override {
    if (socket_ != nullptr && !socket_->send(bytes)) {
      went(Gone::behind);  // it cannot keep up
      socket_->abort();
    }
  }
  // The rooms close a link to let it go, and drop one only for the room's memory (or a
  // greeting too late, before it is any room's).
  void close() override {
    went(Gone::stop);
    socket_->close();
  }
  void drop() override {
    went(Gone::memory);
    socket_->abort();
  }
  void seated() override { socket_->seated(); }
  std::size_t queued() const override { return socket_ != nullptr ? socket_->queued() : 0; }
  std::string address() const override { return address_; }
  // The core does not say why a connection ended: one silent for the idle timeout when
  // it went (give or take the core's own reading of the time) was cut for it.
  Gone gone() const override {
    if (gone_) return *gone_;
    return Clock::now() - heard_ + 250ms >= idle_ ? Gone::idle : Gone::closed;
  }

  void opened(WebSocket& socket) override {
    socket_ = &socket;
    heard_ = Clock::now();
    rooms_.opened(*this, std::move(room_), watch_);
  }
  void message(std::span<const std::uint8_t> bytes) override {
    heard_ = Clock::now();
    rooms_.counts().bytes_in.add(static_cast<std::int64_t>(bytes.size()));
    rooms_.message(*this, bytes);
  }
  void sent(std::size_t bytes) override {
    rooms_.counts().bytes_out.add(static_cast<std::int64_t>(bytes));
  }
  void closed() override { rooms_.closed(*this); }
  void went(Gone why) override {
    if (!gone_) gone_ = why;
  }

 private:
  RoomServer& rooms_;
  RoomDirectory& directory_;
  const int worker_;
  std::string address_, room_;
  bool watch_;
  const Clock::duration idle_;
  Clock::time_point heard_{};
  std::optional<Gone> gone_;  // the first reason our side had to end it
  WebSocket* socket_ = nullptr;
};

class Server final : private WebPolicy {
 public:
  Server(const RoomHttpSettings& http, const RoomServerSettings& room_settings, RoomLog& log)
      : settings_(http), directory_(room_settings, workers(http)),
        core_(core_settings(http, room_settings), *this) {
    for (int i = 0; i < workers(http); ++i)
      rooms_.push_back(
          std::make_unique<RoomServer>(room_settings, directory_, i, core_.lane(i), log));
  }

  void run(const std::function<void(std::uint16_t)>& ready) {
    for (std::size_t i = 0; i < rooms_.size(); ++i) {
      RoomServer* rooms = rooms_[i].get();
      core_.lane(static_cast<int>(i)).every(1s, [rooms] { rooms->tick(Clock::now()); });
    }
    core_.every(50ms, [this] { watch_stop(); });
    ready(core_.port());
    core_.run();
  }
  // No room and no connection waiting to greet, on any worker.
  bool idle() const {
    return std::all_of(rooms_.begin(), rooms_.end(), [](const auto& r) { return r->idle(); });
  }
  std::size_t rooms() const { return directory_.rooms(); }

 private:
  static int workers(const RoomHttpSettings& http) { return std::max(1, http.workers); }

  static WebCoreSettings core_settings(const RoomHttpSettings& http, const RoomServerSettings& r) {
    WebCoreSettings c;
    c.lanes = workers(http);
    c.address = http.address;
    c.port = http.port;
    c.site = http.site;
    c.connections = http.connections;
    c.connections_per_address = http.connections_per_address;
    c.uncounted = http.trusted_proxy;
    c.unseated_share = http.unseated_share;
    c.make_room = true;
    c.ipv6_prefix = http.ipv6_prefix;
    c.peer = r.peer;
    // A joiner's queue is the room's to bound (the one furthest behind goes); one alone
    // may hold what the whole room may.
    c.peer.max_queued_bytes = r.room.memory;
    c.idle = http.idle;
    c.headers = {{"X-Ironpitbrawler-Rooms", "1"}};  // the page offers to make a room
    return c;
  }

  std::optional<WebAnswer> answer(const WebRequest& r) override {
    const std::string_view path = target_path(r.target);
    // /net without an upgrade: what an upgrade would get, for a page whose WebSocket
    // failed to open and that cannot read why.
    if (path == "/net") {
      const Upgrade up = refusal(r);
      return WebAnswer{
          .status = up.status != 0 ? up.status : 426, .body = {}, .retry_after = up.retry_after};
    }
    if (path == "/metrics")
      return metrics_reader(r) ? WebAnswer{.status = 200,
                                           .body = metrics(),
                                           .type = "text/plain; version=0.0.4; charset=utf-8"}
                               : WebAnswer{.status = 404, .body = {}};
    if (path != "/healthz") return std::nullopt;
    if (stopping_) return WebAnswer{.status = 503, .body = {}};
    return WebAnswer{.status = 200, .body = "ok: " + std::to_string(rooms()) + " rooms\n"};
  }

  std::string metrics() const {
    MetricsTotals t;
    t.rooms_live = static_cast<std::int64_t>(rooms());
    for (const auto& r : rooms_) {
      t.add(r->counts());
      t.lateness.add(r->lateness());
    }
    return exposition(t);
  }

  // Why an upgrade to /net is refused before it is one, or status 0 when it is not.
  Upgrade refusal(const WebRequest& r) {
    const std::optional<std::string> room = query_value(r.target, "room");
    if (!room || room->empty() || room->size() > max_room_text)
      return {.handler = nullptr, .status = 400};
    // Another site's page may not play here in its visitor's name.
    if (!r.origin.empty() && !same_origin(r.origin, r.host))
      return {.handler = nullptr, .status = 403};
    if (stopping_) return {.handler = nullptr, .status = 503, .retry_after = 60};
    // A full server says so before the upgrade, so that a proxy may try another.
    if (asks_new_room(*room))
      if (const int status = directory_.may_make(client(r, settings_.trusted_proxy), Clock::now()))
        return {.handler = nullptr, .status = status, .retry_after = 60};
    return {};
  }

  Upgrade upgrade(const WebRequest& r) override {
    if (target_path(r.target) != "/net") return {.handler = nullptr, .status = 404};
    if (Upgrade refused = refusal(r); refused.status != 0) return refused;
    const std::string from = client(r, settings_.trusted_proxy);
    const bool watch = query_value(r.target, "watch").value_or("") == "1";
    std::string room = *query_value(r.target, "room");
    // The worker is chosen once: a room and its connections never move.
    const int worker = asks_new_room(room) ? directory_.route_new() : directory_.route(room);
    return {
        .handler = std::make_unique<Socket>(*rooms_[static_cast<std::size_t>(worker)], directory_,
                                            worker, from, std::move(room), watch, settings_.idle),
        .status = 0,
        .retry_after = 0,
        .client = from != r.address ? from : std::string(),
        .lane = worker};
  }

  void watch_stop() {
    const auto now = Clock::now();
    if (host::requested_stop() != 0 && !stopping_) {
      stopping_ = true;
      for (std::size_t i = 0; i < rooms_.size(); ++i) {
        RoomServer* rooms = rooms_[i].get();
        core_.lane(static_cast<int>(i)).post([rooms] { rooms->stop("The server is restarting."); });
      }
      core_.stop(stop_grace);
      stop_deadline_ = now + settings_.stop_wait;
    }
    if (stopping_ && (idle() || now >= stop_deadline_)) core_.finish();
  }

  const RoomHttpSettings settings_;
  RoomDirectory directory_;
  std::vector<std::unique_ptr<RoomServer>> rooms_;  // a worker's each, made once core_ is
  bool stopping_ = false;
  Clock::time_point stop_deadline_{};
  WebCore core_;  // last: its connections go before the rooms they are in
};

// The started line's detail: what this server is and its main limits.
std::string started_detail(const RoomHttpSettings& http, const RoomServerSettings& rooms,
                           std::uint16_t port) {
  const auto n = [](auto v) { return std::to_string(v); };
  const std::string host =
      http.address.find(':') != std::string::npos ? "[" + http.address + "]" : http.address;
  return std::string("version ") + IRONPIT_VERSION + " symbol " +
         (rooms.symbol != 0 ? std::string(1, rooms.symbol) : std::string("-")) + " workers " +
         n(std::max(1, http.workers)) + " max-rooms " + n(rooms.limits.rooms) +
         " max-connections " + n(http.connections) + " connections-per-address " +
         n(http.connections_per_address) + " rooms-per-address " +
         n(rooms.limits.rooms_per_address) + " room-memory " + n(rooms.room.memory / 1024) +
         " listen " + host + ":" + n(port);
}

}  // namespace

void run_room_server(const RoomHttpSettings& http, const RoomServerSettings& rooms, RoomLog& log,
                     const std::function<void(std::uint16_t)>& ready) {
  host::catch_stop_signals();
  auto server = std::make_unique<Server>(http, rooms, log);
  server->run([&](std::uint16_t port) {
    log.write(RoomEvent::started, "", "", started_detail(http, rooms, port));
    ready(port);
  });
  if (!server->idle()) {
    // A game that does not end when told would hold its worker for ever: go without it.
    const std::string left = std::to_string(server->rooms()) + " rooms did not end in time";
    log.write(RoomEvent::stopped, "", "", left);
    std::fprintf(stderr, "ironpitbrawler: %s\n", left.c_str());
    std::fflush(nullptr);
    _exit(1);
  }
  log.write(RoomEvent::stopped, "", "", "");
}

}  // namespace net
