// Hosting's ENet transport: the host's places kept in step with the admission table,
// connection requests judged before ENet gives them a place, and what each packet
// queued for a peer costs until it is gone out.
#include <memory>
#include <stdexcept>

#include "net/peers/hosting.hpp"

namespace net {
namespace {

constexpr int max_events = 256;  // handled in one turn; the rest wait for the next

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

// What a packet's release tells the table.
struct Sent {
  Admission* table;
  Admission::PeerId id;
  std::size_t bytes;
};

void ENET_CALLBACK released(ENetPacket* packet) {
  const auto* sent = static_cast<const Sent*>(packet->userData);
  sent->table->delivered(sent->id, sent->bytes);
  delete sent;
}

}  // namespace

class Hosting::EnetLink final : public PeerLink {
 public:
  EnetLink(ENetPeer* peer, Admission& table, Id id) : peer_(peer), table_(table), id_(id) {}
  Id id() const override { return id_; }
  bool send(std::span<const std::uint8_t> bytes) override {
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet == nullptr) return false;
    packet->userData = new Sent{&table_, id_, bytes.size()};
    packet->freeCallback = &released;
    if (enet_peer_send(peer_, 0, packet) != 0) {
      enet_packet_destroy(packet);
      return false;
    }
    return table_.queued(id_, bytes.size());
  }
  void close() override { enet_peer_disconnect_later(peer_, disconnect_meant); }

 private:
  ENetPeer* peer_;
  Admission& table_;
  Id id_;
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
  if (settings_.web) {
    settings_.web->code = settings_.code;
    web_ = start_web_server(*settings_.web, *this, admission_);
  }
}

void Hosting::service_enet(int wait_ms) {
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
        receive(*track(e.peer).link, packet_bytes(e.packet));
        enet_packet_destroy(e.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT: forget(e.peer); break;
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
  serviced = nullptr;
  keep_table(true);
}

void Hosting::keep_table(bool tell) {
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer* peer = &host_->peers[i];
    if (peer->state == ENET_PEER_STATE_DISCONNECTED)
      forget(peer);
    else
      track(peer);
  }
  for (const Admission::PeerId id : admission_.overdue(Clock::now())) {
    if ((id & web_peer_bit) != 0) {
      if (web_) web_->drop(id);
      continue;
    }
    if ((id >> 32) >= host_->peerCount) continue;
    ENetPeer* peer = &host_->peers[id >> 32];
    if (id_of(host_.get(), peer) != id) continue;
    // One whose connection was made hears it, so that a joiner on a bad link tries again
    // at once; a connection never made may come from a forged address: no word to it.
    if (tell && peer->state == ENET_PEER_STATE_CONNECTED) {
      forget(peer);
      enet_peer_disconnect_now(peer, disconnect_meant);
    } else {
      drop(peer);
    }
  }
}

Hosting::EnetPlace& Hosting::track(ENetPeer* peer) {
  const Admission::PeerId id = id_of(host_.get(), peer);
  const auto found = enet_.find(peer);
  if (found != enet_.end() && found->second.id == id && admission_.knows(id)) return found->second;
  // A place taken anew: what was there before is gone.
  forget(peer);
  EnetPlace& place = enet_[peer];
  place = EnetPlace{.id = id, .link = std::make_unique<EnetLink>(peer, admission_, id)};
  admission_.entered(id, host_text(peer->address), Clock::now());
  joiners_[id] = Joiner{.link = place.link.get()};
  return place;
}

void Hosting::forget(ENetPeer* peer) {
  const auto found = enet_.find(peer);
  if (found == enet_.end()) return;
  admission_.left(found->second.id);
  joiners_.erase(found->second.id);
  enet_.erase(found);
}

void Hosting::drop(ENetPeer* peer) {
  forget(peer);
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
  if (entry.evict) self->drop(*entry.evict);
  return entry.accept ? 0 : 1;  // 1: the datagram is dropped here
}

}  // namespace net
