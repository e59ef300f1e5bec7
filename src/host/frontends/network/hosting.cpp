// Hosting: greeting joiners, their keys, and the screen sent after every pass.
#include "host/frontends/network/hosting.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace host::frontends::network {

using namespace platform;
namespace {

constexpr std::size_t max_incoming = 256;    // a joiner's messages are all far smaller
constexpr std::size_t max_queued_keys = 64;  // typed faster than the game polls: dropped
constexpr int max_events = 256;              // handled in one turn; the rest wait for the next
constexpr int slice_ms = 5;                  // the longest a wait leaves the network unserviced

// The host whose service is running: the one its intercept belongs to.
thread_local Hosting* serviced = nullptr;

Admission::PeerId id_of(const ENetHost* host, const ENetPeer* peer) {
  return (static_cast<Admission::PeerId>(peer - host->peers) << 32) | peer->connectID;
}

// A datagram that starts a connection: it names no peer of ours yet.
bool connects(std::span<const std::uint8_t> datagram) {
  if (datagram.size() < 2) return false;
  const unsigned word = static_cast<unsigned>(datagram[0] << 8 | datagram[1]);
  return (word & ~unsigned{ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK}) ==
         ENET_PROTOCOL_MAXIMUM_PEER_ID;
}

}  // namespace

struct Hosting::Sent {
  Hosting* hosting;
  Admission::PeerId id;
  std::size_t bytes;
};

Hosting::Hosting(HostSettings settings) : settings_(std::move(settings)) {
  start_enet();
  host_.reset(enet_host_create(&settings_.address, static_cast<std::size_t>(admission_.capacity()),
                               1, 0, 0));
  if (host_ == nullptr)
    throw std::runtime_error("cannot listen on UDP " + address_text(settings_.address) +
                             " (is another game hosting there?)");
  // A message is at most a whole screen; what waits unread is small.
  host_->maximumPacketSize = max_message_size;
  host_->maximumWaitingData = 64 * 1024;
  host_->intercept = &Hosting::intercept;
}

void Hosting::attach(Machine& m) {
  inner_ = m.frontend;
  next_source_ = m.key_source;
  m.frontend = this;
  m.key_source = this;
  script_ = &m.script;
  inner_->show_status("Ironpitbrawler - hosting on " + address_text(settings_.address) +
                      " - code " + shown_join_code(settings_.code));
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
  enet_host_flush(host_.get());
  inner_->beep();
}

void Hosting::finish(const Screen& screen, int exit_code) {
  // Everything queued still goes out, then each joiner hears the host leave.
  for (auto it = peers_.begin(); it != peers_.end();) {
    ENetPeer* peer = (it++)->first;
    if (admission_.role(peers_[peer].id))
      enet_peer_disconnect_later(peer, 0);
    else
      drop(peer);
  }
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
  serviced = this;
  ENetEvent e;
  int handled = 0;
  for (int wait = wait_ms; handled < max_events &&
                           enet_host_service(host_.get(), &e, static_cast<enet_uint32>(wait)) > 0;
       wait = 0, ++handled) {
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        enet_peer_timeout(e.peer, 0, peer_timeout_min_ms, peer_timeout_max_ms);
        keep_window(e.peer);
        track(e.peer);
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        receive(e.peer, packet_bytes(e.packet));
        enet_packet_destroy(e.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        if (const auto found = peers_.find(e.peer); found != peers_.end()) {
          admission_.left(found->second.id);
          peers_.erase(found);
        }
        break;
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
  serviced = nullptr;
  keep_table(true);
  for (const Admission::PeerId id : admission_.wholes_due(Clock::now())) {
    ENetPeer* peer = &host_->peers[id >> 32];
    if (id_of(host_.get(), peer) == id && !send(peer, whole_message(seq_++, shown_))) drop(peer);
  }
}

void Hosting::keep_table(bool tell) {
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer* peer = &host_->peers[i];
    const auto found = peers_.find(peer);
    if (peer->state == ENET_PEER_STATE_DISCONNECTED) {
      if (found != peers_.end()) {
        admission_.left(found->second.id);
        peers_.erase(found);
      }
    } else {
      track(peer);
    }
  }
  for (const Admission::PeerId id : admission_.overdue(Clock::now())) {
    ENetPeer* peer = &host_->peers[id >> 32];
    if (id_of(host_.get(), peer) != id) continue;
    // One whose connection was made hears it, so that a joiner on a bad link tries again
    // at once; a connection never made may come from a forged address: no word to it.
    if (tell && peer->state == ENET_PEER_STATE_CONNECTED) {
      peers_.erase(peer);
      enet_peer_disconnect_now(peer, 0);
    } else {
      drop(peer);
    }
  }
}

Hosting::Peer& Hosting::track(ENetPeer* peer) {
  const Admission::PeerId id = id_of(host_.get(), peer);
  Peer& p = peers_[peer];
  if (p.id != id || !admission_.knows(id)) {
    // A place taken anew: what was there before is gone.
    admission_.left(p.id);
    p = Peer{.id = id, .connect_id = peer->connectID};
    admission_.entered(id, host_text(peer->address), Clock::now());
  }
  return p;
}

void Hosting::drop(ENetPeer* peer) {
  if (const auto found = peers_.find(peer); found != peers_.end()) {
    admission_.left(found->second.id);
    peers_.erase(found);
  }
  enet_peer_reset(peer);
}

int ENET_CALLBACK Hosting::intercept(ENetHost* host, ENetEvent*) {
  Hosting* self = serviced;
  if (self == nullptr || self->host_.get() != host ||
      !connects({host->receivedData, host->receivedDataLength}))
    return 0;               // ENet's own business
  self->keep_table(false);  // the places taken since the last turn count too
  const Admission::Entry entry =
      self->admission_.may_enter(host_text(host->receivedAddress), Clock::now());
  if (entry.evict) self->drop(&host->peers[*entry.evict >> 32]);
  return entry.accept ? 0 : 1;  // 1: the datagram is dropped here
}

void Hosting::receive(ENetPeer* peer, std::span<const std::uint8_t> bytes) {
  Peer& p = track(peer);
  const std::optional<Message> msg =
      bytes.size() <= max_incoming ? parse_message(bytes) : std::nullopt;
  if (!msg || (p.any_seq && msg->seq <= p.last_seq)) {
    ++counts_.dropped;
    return;
  }
  p.last_seq = msg->seq;
  p.any_seq = true;
  const std::optional<Role> role = admission_.role(p.id);
  if (!role) {
    if (msg->type == Type::hello) {
      greet(peer, p, *msg);
    } else {
      ++counts_.dropped;
    }
    return;
  }
  switch (msg->type) {
    case Type::keys:
      if (*role != Role::player) {
        counts_.dropped_keys += msg->keys.size();
        break;
      }
      for (const Key& k : msg->keys)
        if (keys_.size() < max_queued_keys) keys_.push_back(k);
      key_to_screen_.key();
      break;
    case Type::resend:
      // At most one whole screen an interval; asks in between are kept as one.
      if (admission_.ask_whole(p.id, Clock::now()) && !send(peer, whole_message(seq_++, shown_)))
        drop(peer);
      break;
    default: ++counts_.dropped;
  }
}

void Hosting::greet(ENetPeer* peer, Peer& p, const Message& hello) {
  const std::optional<Refusal> refusal =
      admission_.greet(p.id, hello.version, hello.role, hello.code, settings_.code, Clock::now());
  if (refusal) return refuse(peer, *refusal);
  send(peer, welcome_message(seq_++, hello.role));
  send(peer, whole_message(seq_++, shown_));
  enet_host_flush(host_.get());
}

void Hosting::refuse(ENetPeer* peer, Refusal reason) {
  send(peer, refused_message(seq_++, reason));
  enet_peer_disconnect_later(peer, 0);
}

bool Hosting::send(ENetPeer* peer, const std::vector<std::uint8_t>& bytes) {
  const auto found = peers_.find(peer);
  const Admission::PeerId id = found != peers_.end() ? found->second.id : id_of(host_.get(), peer);
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (packet == nullptr) return false;
  packet->userData = new Sent{this, id, bytes.size()};
  packet->freeCallback = &Hosting::released;
  if (enet_peer_send(peer, 0, packet) != 0) {
    enet_packet_destroy(packet);
    return false;
  }
  return admission_.queued(id, bytes.size());
}

void ENET_CALLBACK Hosting::released(ENetPacket* packet) {
  const auto* sent = static_cast<const Sent*>(packet->userData);
  sent->hosting->admission_.delivered(sent->id, sent->bytes);
  delete sent;
}

void Hosting::broadcast(const std::vector<std::uint8_t>& bytes) {
  std::vector<ENetPeer*> lagging;
  for (auto& [peer, p] : peers_)
    if (admission_.role(p.id) && !send(peer, bytes)) lagging.push_back(peer);
  for (ENetPeer* peer : lagging) drop(peer);  // it cannot keep up: it joins again
  enet_host_flush(host_.get());
}

}  // namespace host::frontends::network
