// The host's web server: the core (web_core.hpp) with the host's policy. The page's
// files, and the WebSocket at /net whose joiners keep to the host's admission table:
// an upgrade takes a place when the table gives one, the page of another site brings
// the code in its address, and what waits for a joiner counts toward the table's cap.
#include <map>

#include "net/web/web_core.hpp"
#include "net/web/web_rules.hpp"
#include "net/web/web_server.hpp"

namespace net {
namespace {

class Server;

// One upgraded connection, a joiner to the host from the moment it holds a place.
class Joiner final : public PeerLink, public WebSocketHandler {
 public:
  Joiner(Server& server, Id id);
  ~Joiner() override;
  Id id() const override { return id_; }
  bool send(std::span<const std::uint8_t> bytes) override;
  void close() override {
    if (socket_ != nullptr) socket_->close();
  }
  // At once: its place is free now.
  void cut();

  void opened(WebSocket& socket) override;
  void message(std::span<const std::uint8_t> bytes) override;
  void closed() override;
  void sent(std::size_t bytes) override;

 private:
  Server& server_;
  Id id_;
  WebSocket* socket_ = nullptr;
  bool cut_ = false;
};

class Server final : public WebServer, private WebPolicy {
 public:
  Server(const WebServerSettings& settings, WebPeers& peers, Admission& table)
      : peers(peers), table(table), code_(settings.code), core_(core_settings(settings), *this) {}

  void service(int wait_ms, int fd) override { core_.service(wait_ms, fd); }
  void drop(PeerLink::Id id) override {
    if (const auto found = joiners.find(id); found != joiners.end()) found->second->cut();
  }
  std::uint16_t port() const override { return core_.port(); }
  std::uint64_t bytes_sent() const override { return core_.bytes_sent(); }
  std::uint64_t refused() const override { return core_.refused(); }

  WebPeers& peers;
  Admission& table;
  std::map<PeerLink::Id, Joiner*> joiners;  // each upgraded connection, by its place

 private:
  WebCoreSettings core_settings(const WebServerSettings& s) const {
    WebCoreSettings c;
    c.address = s.address;
    c.port = s.port;
    c.site = s.site;
    c.peer = table.limits();
    c.listen_hint = "; --web-port=PORT chooses another port";
    return c;
  }

  Upgrade upgrade(const WebRequest& r) override {
    if (target_path(r.target) != "/net") return {.handler = nullptr, .status = 404};
    const auto now = Admission::Clock::now();
    const std::string from(r.address);
    // A page of another site joins only with the code in its address: the upgrade is
    // judged before any of its messages is read (a wrong code waits as a hello's does).
    if (!r.origin.empty() && !same_origin(r.origin, r.host)) {
      const std::optional<Refusal> refusal =
          table.check_code(from, query_value(r.target, "code").value_or(""), code_, now);
      if (refusal == Refusal::too_soon) return {.handler = nullptr, .status = 429};
      if (refusal) return {.handler = nullptr, .status = 403};
    }
    const Admission::Entry entry = table.may_enter(from, now);
    if (!entry.accept) return {.handler = nullptr, .status = 503};
    if (entry.evict) peers.evict(*entry.evict);
    const PeerLink::Id id = web_peer_bit | ++last_id_;
    table.entered(id, from, now);
    return {.handler = std::make_unique<Joiner>(*this, id), .status = 0};
  }

  std::string code_;
  PeerLink::Id last_id_ = 0;
  WebCore core_;  // last: its connections go before what they name
};

Joiner::Joiner(Server& server, Id id) : server_(server), id_(id) { server_.joiners[id_] = this; }

Joiner::~Joiner() {
  server_.table.left(id_);
  server_.joiners.erase(id_);
}

bool Joiner::send(std::span<const std::uint8_t> bytes) {
  if (socket_ == nullptr || cut_) return true;                 // nothing more goes to it
  if (!server_.table.queued(id_, bytes.size())) return false;  // it cannot keep up
  return socket_->send(bytes);
}

void Joiner::cut() {
  cut_ = true;
  server_.table.left(id_);
  if (socket_ != nullptr) socket_->abort();
}

void Joiner::opened(WebSocket& socket) {
  socket_ = &socket;
  if (cut_) return socket.abort();
  server_.peers.joined(*this);
}

void Joiner::message(std::span<const std::uint8_t> bytes) {
  if (!cut_) server_.peers.message(*this, bytes);
}

void Joiner::closed() {
  server_.table.left(id_);
  server_.peers.left(*this);
}

void Joiner::sent(std::size_t bytes) { server_.table.delivered(id_, bytes); }

}  // namespace

std::unique_ptr<WebServer> start_web_server(const WebServerSettings& settings, WebPeers& peers,
                                            Admission& table) {
  return std::make_unique<Server>(settings, peers, table);
}

}  // namespace net
