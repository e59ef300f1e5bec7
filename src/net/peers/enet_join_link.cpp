// The native joiner's link: an ENet client with one reliable ordered channel.
#include "net/peers/enet_join_link.hpp"

#include <chrono>
#include <stdexcept>

#include "net/protocol/protocol.hpp"
#include "platform/frontend.hpp"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

class EnetJoinLink final : public JoinLink {
 public:
  explicit EnetJoinLink(const ENetAddress& address) : address_(address) {
    start_enet();
    client_.reset(enet_host_create(nullptr, 1, 1, 0, 0));
    if (client_ == nullptr) throw std::runtime_error("cannot open a UDP socket");
    client_->maximumPacketSize = max_message_size;
    client_->maximumWaitingData = 8 * max_message_size;
  }
  EnetJoinLink(const EnetJoinLink&) = delete;
  EnetJoinLink& operator=(const EnetJoinLink&) = delete;

  // A request ENet gave up on is followed by a fresh one until `give_up`.
  bool connect(Clock::time_point give_up) override {
    gone_ = lost_ = false;
    while (Clock::now() < give_up) {
      peer_ = enet_host_connect(client_.get(), &address_, 1, 0);
      if (peer_ == nullptr) throw std::runtime_error("cannot connect to " + where());
      enet_peer_timeout(peer_, 0, peer_timeout_min_ms, peer_timeout_max_ms);
      ENetEvent e;
      for (bool given_up = false; !given_up;) {
        if (Clock::now() >= give_up) {
          enet_peer_reset(peer_);
          return false;
        }
        if (enet_host_service(client_.get(), &e,
                              static_cast<enet_uint32>(platform::ms_until(give_up, 100))) <= 0)
          continue;
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          heard_ = Clock::now();
          return true;
        }
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) given_up = true;
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      }
    }
    return false;
  }

  void send(std::span<const std::uint8_t> bytes) override {
    send_to(peer_, {bytes.begin(), bytes.end()});
    enet_host_flush(client_.get());
  }

  bool poll(int wait_ms, const Take& take) override {
    ENetEvent e;
    if (gone_ || enet_host_service(client_.get(), &e, static_cast<enet_uint32>(wait_ms)) <= 0)
      return false;
    if (e.type == ENET_EVENT_TYPE_RECEIVE) {
      heard_ = Clock::now();
      take(packet_bytes(e.packet));
      enet_packet_destroy(e.packet);
    } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
      gone_ = true;
      // A host that lets us go says so; one of an earlier build does not, but it is
      // heard from every second (a pong), and a timeout comes only after 2 s of silence.
      lost_ = e.data != disconnect_meant &&
              Clock::now() - heard_ >= std::chrono::milliseconds(peer_timeout_min_ms * 3 / 4);
    }
    return true;
  }

  bool gone() const override { return gone_; }
  bool lost() const override { return lost_; }

  void leave() override {
    if (gone_ || peer_ == nullptr) return;
    enet_peer_disconnect(peer_, 0);
    enet_host_flush(client_.get());
  }

  std::string where() const override { return address_text(address_); }
  std::uint64_t bytes_received() const override { return client_->totalReceivedData; }
  std::uint64_t bytes_sent() const override { return client_->totalSentData; }

 private:
  ENetAddress address_;
  HostHandle client_;
  ENetPeer* peer_ = nullptr;
  bool gone_ = false, lost_ = false;
  Clock::time_point heard_{};  // the last message
};

}  // namespace

std::unique_ptr<JoinLink> enet_join_link(const ENetAddress& address) {
  return std::make_unique<EnetJoinLink>(address);
}

}  // namespace net
