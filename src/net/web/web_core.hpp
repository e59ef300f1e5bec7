// The HTTP and WebSocket core under both web servers (--host's page, --serve's rooms):
// the listener with its caps, requests with their bounds, the site's files, WebSocket
// sessions with bounded queues, the live set and the stop. A policy says what a path
// answers, who may upgrade, and what becomes of a WebSocket's messages. Boost stays in
// web_core.cpp: the policies see only this header.
//
// The listener, requests and the core's timers run on the thread that calls service(),
// run() or the destructor. With lanes (worker threads of the core's own), an upgraded
// connection may go to a lane, which then runs all of it: its handler, its messages and
// its writes. post() alone may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/admission/admission.hpp"

namespace net {

// The site's folder read once at start: every regular file the folder may serve, one
// read-only copy shared by every answer.
class Site {
 public:
  struct File {
    std::string body;
    std::string_view type;
  };
  static constexpr std::uintmax_t max_file = 64 * 1024 * 1024;
  static constexpr std::uintmax_t max_total = 256 * 1024 * 1024;

  Site() = default;
  // Files past the limits are left out, each named in `left_out` with why.
  Site(const std::filesystem::path& folder, std::vector<std::string>& left_out);
  // The file a request's target names ("/" is index.html), or null.
  const File* find(std::string_view target) const;
  std::uintmax_t bytes() const { return bytes_; }

 private:
  std::unordered_map<std::string, File> files_;  // by path, "/index.html"
  std::uintmax_t bytes_ = 0;
};

struct WebRequest {
  enum class Method { get, head, other };
  Method method = Method::other;
  std::string_view target, origin, host, forwarded_for;
  std::string_view address;  // the connection's own, without its port
};

struct WebAnswer {
  int status = 200;
  std::string body;  // an error's is its reason
  std::string_view type = "text/plain; charset=utf-8";
  int retry_after = 0;  // seconds, sent as Retry-After when not 0
};

// One upgraded connection as its policy's handler sees it.
class WebSocket {
 public:
  virtual ~WebSocket() = default;
  // One binary message; false, and nothing queued, when what waits to be written is at
  // its bound (the peer cannot keep up).
  virtual bool send(std::span<const std::uint8_t> bytes) = 0;
  // The closing handshake once what is queued has gone; nothing more is read.
  virtual void close() = 0;
  // Cut at once, whatever is queued.
  virtual void abort() = 0;
  virtual std::size_t queued() const = 0;  // bytes handed to send() and not yet written
  // Its peer has a seat or a watcher's place now: it no longer counts toward the share
  // of connections not yet seated, and is the last of its address's to be let go.
  virtual void seated() = 0;
};

// What a policy makes of one upgraded connection; the core owns it while the connection
// lasts (its destructor is the connection's very end, however it went).
class WebSocketHandler {
 public:
  virtual ~WebSocketHandler() = default;
  virtual void opened(WebSocket& socket) = 0;  // the handshake is done
  virtual void message(std::span<const std::uint8_t> bytes) = 0;
  // The peer went or was cut, after opened(); not while the core stops.
  virtual void closed() = 0;
  virtual void sent(std::size_t /*bytes*/) {}  // a message has been written
};

// One of the core's worker threads, for the policy's own work beside its connections.
class WebLane {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~WebLane() = default;
  // From any thread: `work` runs on the lane's.
  virtual void post(std::function<void()> work) = 0;
  // On the lane's thread: the alarm's work (on_alarm) runs once at `when`; a later call
  // moves it. One alarm, however much it serves.
  virtual void alarm_at(Clock::time_point when) = 0;
  virtual void on_alarm(std::function<void()> work) = 0;
  // `work` every `interval` on the lane's thread until the core finishes.
  virtual void every(std::chrono::milliseconds interval, std::function<void()> work) = 0;
};

class WebPolicy {
 public:
  virtual ~WebPolicy() = default;
  // A GET or HEAD that is no upgrade: its answer, or nullopt for the site's files.
  virtual std::optional<WebAnswer> answer(const WebRequest&) { return std::nullopt; }
  // An upgrade: the handler that takes it, or the status it gets instead.
  struct Upgrade {
    std::unique_ptr<WebSocketHandler> handler;
    int status = 0;
    int retry_after = 0;  // with a refusal: seconds, sent as Retry-After
    // A connection of the uncounted proxy: the client's address, whose group counts it
    // from now on ("" for none); over the group's cap the upgrade is refused with 429.
    std::string client = {};
    // The lane that runs the connection from the handshake on; -1: the core's thread.
    int lane = -1;
  };
  virtual Upgrade upgrade(const WebRequest& request) = 0;
};

struct WebCoreSettings {
  std::string address = "127.0.0.1";  // an IP address to listen on
  std::uint16_t port = 0;             // 0: any free port
  std::string site;                   // the page's folder, or "" for none
  int connections = 48;               // at once, in all
  int connections_per_address = 12;   // a browser opens about six for one page
  std::string uncounted;              // an address held only by the total (a proxy), or ""
  int ipv6_prefix = 64;               // IPv6 addresses are counted by groups of this prefix
  // What connections not yet seated (requests, WebSockets before their hello) may hold
  // of the total, in percent.
  int unseated_share = 100;
  // When the total or that share is full, a newcomer takes a place of the address group
  // that holds the most, if that holds two more than the newcomer's.
  bool make_room = false;
  PeerLimits peer;  // a WebSocket's message read, and what may wait to be written to it
  std::chrono::seconds idle{15};  // a WebSocket's silence (a joiner pings every second)
  std::string listen_hint;        // after "cannot listen on TCP ADDRESS:PORT (why"
  std::vector<std::pair<std::string, std::string>> headers;  // on every answer
  int lanes = 0;  // worker threads that upgraded connections may go to (run() starts them)
};

class WebCore {
 public:
  using Clock = std::chrono::steady_clock;
  // Listens at once; throws std::runtime_error with a one-line message when it cannot.
  // Site files left out are said on standard error.
  WebCore(WebCoreSettings settings, WebPolicy& policy);
  ~WebCore();  // every connection cut, no handler told
  WebCore(const WebCore&) = delete;
  WebCore& operator=(const WebCore&) = delete;

  std::uint16_t port() const;
  // Does what is ready, then waits up to wait_ms for a WebSocket's event or for `fd` (a
  // socket of another's, or -1) to become readable.
  void service(int wait_ms, int fd);
  // Runs until finish(), the lanes on threads of their own.
  void run();
  // Lane `i` (0 to lanes - 1), whose thread run() starts.
  WebLane& lane(int i);
  // From any thread: `work` runs on the core's.
  void post(std::function<void()> work);
  // `work` every `interval` until finish().
  void every(std::chrono::milliseconds interval, std::function<void()> work);
  // Every connection is cut `grace` from now, whatever it does: a WebSocket that reads
  // has heard what its policy sent it by then, and answered the closing handshake.
  void stop(std::chrono::milliseconds grace);
  bool stopping() const;
  // No more connections, everything cut, the timers ended: run() returns once the lanes
  // have ended too.
  void finish();
  std::size_t connections() const;
  std::uint64_t bytes_sent() const;  // WebSocket payload bytes
  std::uint64_t refused() const;     // connections, requests and upgrades turned away

  class State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace net
