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

}  // namespace

Hosting::Hosting(HostSettings settings) : settings_(std::move(settings)) {
  start_enet();
  host_ = enet_host_create(&settings_.address, max_peers, 1, 0, 0);
  if (host_ == nullptr)
    throw std::runtime_error("cannot listen on UDP " + address_text(settings_.address) +
                             " (is another game hosting there?)");
  host_->maximumWaitingData = 64 * 1024;
}

Hosting::~Hosting() {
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
  // Everything queued still goes out, then each joiner hears the host leave.
  for (auto& [peer, p] : peers_) enet_peer_disconnect_later(peer, 0);
  const auto give_up = Clock::now() + std::chrono::seconds(1);
  while (!peers_.empty() && Clock::now() < give_up) service(ms_until(give_up, 50));
  inner_->finish(screen, exit_code);
  if (settings_.stats)
    std::fprintf(stderr,
                 "network: sent %u bytes; a player's key to its screen change %s; dropped %llu "
                 "messages and %llu spectator keys\n",
                 host_->totalSentData, key_to_screen_.text().c_str(),
                 static_cast<unsigned long long>(counts_.dropped),
                 static_cast<unsigned long long>(counts_.dropped_keys));
}

void Hosting::poll(const Screen& screen, Keyboard& keyboard) {
  service(0);
  for (; !keys_.empty(); keys_.pop_front())
    keyboard.push(keys_.front().view());  // a full buffer drops them
  if (next_source_ != nullptr) next_source_->poll(screen, keyboard);
}

void Hosting::service(int wait_ms) {
  ENetEvent e;
  for (int wait = wait_ms; enet_host_service(host_, &e, static_cast<enet_uint32>(wait)) > 0;
       wait = 0) {
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        enet_peer_timeout(e.peer, 0, peer_timeout_min_ms, peer_timeout_max_ms);
        peers_[e.peer] = Peer{};
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        receive(e.peer, packet_bytes(e.packet));
        enet_packet_destroy(e.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT: peers_.erase(e.peer); break;
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
}

void Hosting::receive(ENetPeer* peer, std::span<const std::uint8_t> bytes) {
  const auto found = peers_.find(peer);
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
      greet(peer, p, *msg);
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
    case Type::resend: send_to(peer, whole_message(seq_++, shown_)); break;
    default: ++counts_.dropped;
  }
}

void Hosting::greet(ENetPeer* peer, Peer& p, const Message& hello) {
  if (hello.version != protocol_version) return refuse(peer, Refusal::version);
  const auto now = Clock::now();
  std::erase_if(locked_, [&](const auto& entry) { return entry.second <= now; });
  const enet_uint32 from = peer->address.host;
  if (locked_.contains(from)) return refuse(peer, Refusal::too_soon);
  if (!same_code(hello.code, settings_.code)) {
    if (locked_.size() < 1024) locked_[from] = now + wrong_code_pause;
    return refuse(peer, Refusal::code);
  }
  if (hello.role == Role::player ? has_player() : spectators() >= max_spectators)
    return refuse(peer, Refusal::full);
  p.role = hello.role;
  p.welcomed = true;
  send_to(peer, welcome_message(seq_++, p.role));
  send_to(peer, whole_message(seq_++, shown_));
  enet_host_flush(host_);
}

void Hosting::refuse(ENetPeer* peer, Refusal reason) {
  peers_[peer].refused = true;
  send_to(peer, refused_message(seq_++, reason));
  enet_peer_disconnect_later(peer, 0);
}

void Hosting::broadcast(const std::vector<std::uint8_t>& bytes) {
  for (auto& [peer, p] : peers_)
    if (p.welcomed) send_to(peer, bytes);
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
