// What the host and the joiner share over ENet: the library's start, addresses, one
// reliable ordered channel, and the counts a session keeps.
#pragma once

#include <enet/enet.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "net/protocol/counts.hpp"

namespace net {

// enet_initialize for the program's lifetime; throws std::runtime_error when it fails.
void start_enet();

// An ENet host that is destroyed with its owner, whatever way the owner ends.
struct HostDeleter {
  void operator()(ENetHost* h) const { enet_host_destroy(h); }
};
using HostHandle = std::unique_ptr<ENetHost, HostDeleter>;

// The parts of "HOST", "HOST:PORT" or ":PORT" (an empty host: every address), port 0
// where none is given; throws host::OptionsError with a one-line message for a bad
// port or a missing host. Reads nothing but the text.
struct AddressText {
  std::string host;
  std::uint16_t port = 0;
};
AddressText split_address(const std::string& text, bool empty_host_is_any);

// split_address's parts, the host looked up; throws std::runtime_error with a one-line
// message for an unknown host (and as split_address does).
ENetAddress parse_address(const std::string& text, bool empty_host_is_any);
std::string address_text(const ENetAddress& a);  // "127.0.0.1:24737"
std::string host_text(const ENetAddress& a);     // "127.0.0.1"

// One reliable ordered packet to a peer; false when ENet refuses it.
bool send_to(ENetPeer* peer, const std::vector<std::uint8_t>& bytes);

// A received packet's bytes.
inline std::span<const std::uint8_t> packet_bytes(const ENetPacket* p) {
  return {p->data, p->dataLength};
}

// How long a peer that answers nothing is kept before it counts as gone: one that is gone
// is found after six tries and 2 s, one on a bad link is kept while any answer comes
// within 15 s (a resend's wait doubles with each loss).
constexpr std::uint32_t peer_timeout_min_ms = 2000, peer_timeout_max_ms = 15000;

// The data of a disconnect the host means: ENet's own timeout carries 0, so a joiner
// tells a host that let it go from one it lost.
constexpr enet_uint32 disconnect_meant = 1;

// ENet narrows what a peer may have in flight whenever the round trip grows, as jitter
// makes it do all the time: on a bad link a whole screen then goes one datagram a round
// trip. Everything here is reliable and small, so the window stays open.
inline void keep_window(ENetPeer* peer) {
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                               ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
}

}  // namespace net
