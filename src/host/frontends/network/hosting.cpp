// Hosting: greeting joiners, their keys, and the screen sent after every pass.
#include "host/frontends/network/hosting.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace host::frontends::network {

using namespace platform;
namespace {

constexpr std::size_t max_peers = 1 + max_spectators + 4;  // and a few being refused
constexpr std::size_t max_incoming = 256;    // a joiner's messages are all far smaller
constexpr std::size_t max_queued_keys = 64;  // typed faster than the game polls: dropped
constexpr auto wrong_code_pause = std::chrono::seconds(1);
constexpr int slice_ms = 5;  // the longest a wait leaves the network unserviced

bool same_code(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return upper(x) == upper(y); });
}

class EnetPeerLink final : public PeerLink {
 public:
  explicit EnetPeerLink(ENetPeer* peer) : peer_(peer) {}
  void send(std::span<const std::uint8_t> bytes) override {
    send_to(peer_, {bytes.begin(), bytes.end()});
  }
  void close() override { enet_peer_disconnect_later(peer_, 0); }
  std::string address() const override {
    ENetAddress a = peer_->address;
    a.port = 0;
    char ip[64] = "?";
    enet_address_get_host_ip(&a, ip, sizeof ip);
    return ip;
  }

 private:
  ENetPeer* peer_;
};

}  // namespace

Hosting::Hosting(HostSettings settings) : settings_(std::move(settings)) {
  start_enet();
  host_ = enet_host_create(&settings_.address, max_peers, 1, 0, 0);
  if (host_ == nullptr)
    throw std::runtime_error("cannot listen on UDP " + address_text(settings_.address) +
                             " (is another game hosting there?)");
  host_->maximumWaitingData = 64 * 1024;
  if (settings_.web) {
    settings_.web->code = settings_.code;
    web_ = start_web_server(*settings_.web, *this);
  }
}

Hosting::~Hosting() {
  web_.reset();
  enet_links_.clear();
  if (host_ != nullptr) enet_host_destroy(host_);
}

void Hosting::attach(Machine& m) {
  inner_ = m.frontend;
  next_source_ = m.key_source;
  m.frontend = this;
  m.key_source = this;
  script_ = &m.script;
  inner_->show_status("Ironpitbrawler - hosting on " + address_text(settings_.address) +
                      " - code " + settings_.code);
}

void Hosting::present(const Screen& screen) {
  inner_->present(screen);
  script_done_ = script_ != nullptr && script_->done();
  const ScreenSnapshot now = take_snapshot(screen);
  if (now != shown_) {
    broadcast(changes_message(seq_++, shown_, now));
    shown_ = now;
    key_to_screen_.screen();
  }
  service(0);
}

void Hosting::wait_for_input(Clock::time_point deadline) {
  const auto slice_end = std::min(deadline, Clock::now() + std::chrono::milliseconds(slice_ms));
  inner_->wait_for_input(slice_end);
  // Without a user to wait for, the network's wait is the sleep.
  service(inner_->takes_user_keys() ? 0 : ms_until(slice_end, slice_ms));
}

void Hosting::beep() {
  broadcast(simple_message(Type::beep, seq_++));
  enet_host_flush(host_);
  inner_->beep();
}

void Hosting::finish(const Screen& screen, int exit_code) {
  // The last screen (the game may end without showing it), everything queued, then
  // each joiner hears the host leave.
  if (const ScreenSnapshot now = take_snapshot(screen); now != shown_) {
    broadcast(changes_message(seq_++, shown_, now));
    shown_ = now;
  }
  std::vector<PeerLink*> leaving;
  for (auto& [link, p] : peers_) leaving.push_back(link);
  for (PeerLink* link : leaving) link->close();
  const auto give_up = Clock::now() + std::chrono::seconds(1);
  while (!peers_.empty() && Clock::now() < give_up) service(ms_until(give_up, 50));
  inner_->finish(screen, exit_code);
  if (settings_.stats)
    std::fprintf(stderr,
                 "network: sent %u bytes (and %llu to web pages); a player's key to its screen "
                 "change %s; dropped %llu "
                 "messages and %llu spectator keys\n",
                 host_->totalSentData,
                 static_cast<unsigned long long>(web_ ? web_->bytes_sent() : 0),
                 key_to_screen_.text().c_str(), static_cast<unsigned long long>(counts_.dropped),
                 static_cast<unsigned long long>(counts_.dropped_keys));
}

void Hosting::poll(const Screen& screen, Keyboard& keyboard) {
  service(0);
  for (; !keys_.empty(); keys_.pop_front())
    keyboard.push(keys_.front().view());  // a full buffer drops them
  if (next_source_ != nullptr) next_source_->poll(screen, keyboard);
}

void Hosting::service(int wait_ms) {
  if (web_) {
    // The web server's wait watches the ENet socket too.
    web_->service(wait_ms, static_cast<int>(host_->socket));
    wait_ms = 0;
  }
  ENetEvent e;
  for (int wait = wait_ms; enet_host_service(host_, &e, static_cast<enet_uint32>(wait)) > 0;
       wait = 0) {
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        enet_peer_timeout(e.peer, 0, peer_timeout_min_ms, peer_timeout_max_ms);
        auto& link = enet_links_[e.peer];
        link = std::make_unique<EnetPeerLink>(e.peer);
        peers_[link.get()] = Peer{};
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        const auto found = enet_links_.find(e.peer);
        receive(found == enet_links_.end() ? nullptr : found->second.get(), packet_bytes(e.packet));
        enet_packet_destroy(e.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        if (const auto found = enet_links_.find(e.peer); found != enet_links_.end()) {
          peers_.erase(found->second.get());
          enet_links_.erase(found);
        }
        break;
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
}

bool Hosting::wait_for_joiner(int wait_ms) {
  service(wait_ms);
  return std::any_of(peers_.begin(), peers_.end(), [](const auto& e) { return e.second.welcomed; });
}

void Hosting::receive(PeerLink* link, std::span<const std::uint8_t> bytes) {
  const auto found = peers_.find(link);
  const std::optional<Message> msg =
      bytes.size() <= max_incoming ? parse_message(bytes) : std::nullopt;
  if (found == peers_.end() || !msg ||
      (found->second.any_seq && msg->seq <= found->second.last_seq)) {
    ++counts_.dropped;
    return;
  }
  Peer& p = found->second;
  p.last_seq = msg->seq;
  p.any_seq = true;
  if (!p.welcomed) {
    if (msg->type == Type::hello && !p.refused) {
      greet(link, p, *msg);
    } else {
      ++counts_.dropped;
    }
    return;
  }
  switch (msg->type) {
    case Type::keys:
      if (p.role != Role::player) {
        counts_.dropped_keys += msg->keys.size();
        break;
      }
      for (const Key& k : msg->keys)
        if (keys_.size() < max_queued_keys) keys_.push_back(k);
      key_to_screen_.key();
      break;
    case Type::resend: link->send(whole_message(seq_++, shown_)); break;
    case Type::ping: link->send(stamp_message(Type::pong, seq_++, msg->stamp)); break;
    default: ++counts_.dropped;
  }
}

void Hosting::greet(PeerLink* link, Peer& p, const Message& hello) {
  if (hello.version != protocol_version) return refuse(link, Refusal::version);
  const auto now = Clock::now();
  std::erase_if(locked_, [&](const auto& entry) { return entry.second <= now; });
  const std::string from = link->address();
  if (locked_.contains(from)) return refuse(link, Refusal::too_soon);
  if (!same_code(hello.code, settings_.code)) {
    if (locked_.size() < 1024) locked_[from] = now + wrong_code_pause;
    return refuse(link, Refusal::code);
  }
  if (hello.role == Role::player ? has_player() : spectators() >= max_spectators)
    return refuse(link, Refusal::full);
  p.role = hello.role;
  p.welcomed = true;
  link->admit();
  link->send(welcome_message(seq_++, p.role));
  link->send(whole_message(seq_++, shown_));
  enet_host_flush(host_);
}

void Hosting::refuse(PeerLink* link, Refusal reason) {
  peers_[link].refused = true;
  link->send(refused_message(seq_++, reason));
  link->close();
}

void Hosting::broadcast(const std::vector<std::uint8_t>& bytes) {
  // A link that cannot keep up may leave while it is sent to.
  std::vector<PeerLink*> welcomed;
  for (auto& [link, p] : peers_)
    if (p.welcomed) welcomed.push_back(link);
  for (PeerLink* link : welcomed)
    if (peers_.contains(link)) link->send(bytes);
  enet_host_flush(host_);
}

bool Hosting::has_player() const {
  return std::any_of(peers_.begin(), peers_.end(), [](const auto& e) {
    return e.second.welcomed && e.second.role == Role::player;
  });
}

int Hosting::spectators() const {
  return static_cast<int>(std::count_if(peers_.begin(), peers_.end(), [](const auto& e) {
    return e.second.welcomed && e.second.role == Role::spectator;
  }));
}

}  // namespace host::frontends::network
