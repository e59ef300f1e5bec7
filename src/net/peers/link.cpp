// ENet's start, addresses and sending.
#include "net/peers/link.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "host/options/option_table.hpp"

namespace net {

using host::OptionsError;

// Gathers the ENet calls a connection needs: starting the library, turning text into addresses and
// back, and reliable sending. Parsing first splits the text without touching the network, then
// looks the host up. The start runs once, in a static's initialiser, so a failure is remembered
// and each later call throws without trying again.
void start_enet() {
  static const bool started = [] {
    if (enet_initialize() != 0) return false;
    std::atexit(enet_deinitialize);
    return true;
  }();
  if (!started) throw std::runtime_error("cannot start the network library (ENet)");
}

AddressText split_address(const std::string& text, bool empty_host_is_any) {
  AddressText a;
  const auto colon = text.rfind(':');
  a.host = colon == std::string::npos ? text : text.substr(0, colon);
  if (colon != std::string::npos) {
    const std::string port = text.substr(colon + 1);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The number must fill the whole text: "80x" parses as 80 but stops early, so it is refused,
    // as is "host:".
    if (port.empty() || ec != std::errc{} || end != port.data() + port.size() || value < 1 ||
        value > 65535)
      throw OptionsError("the port in '" + text + "' is not a number from 1 to 65535");
    a.port = static_cast<std::uint16_t>(value);
  }
  if (a.host.empty() && !empty_host_is_any) throw OptionsError("'" + text + "' names no host");
  return a;
}

ENetAddress parse_address(const std::string& text, bool empty_host_is_any) {
  const AddressText parts = split_address(text, empty_host_is_any);
  ENetAddress a{};
  a.port = parts.port;
  if (parts.host.empty()) {
    a.host = ENET_HOST_ANY;
  } else if (enet_address_set_host(&a, parts.host.c_str()) != 0) {
    throw std::runtime_error("cannot find the host '" + parts.host + "'");
  }
  return a;
}

std::string host_text(const ENetAddress& a) {
  char ip[64] = "?";
  if (a.host == ENET_HOST_ANY) {
    std::snprintf(ip, sizeof ip, "0.0.0.0");
  } else {
    enet_address_get_host_ip(&a, ip, sizeof ip);
  }
  return ip;
}

std::string address_text(const ENetAddress& a) {
  return host_text(a) + ":" + std::to_string(a.port);
}

bool send_to(ENetPeer* peer, const std::vector<std::uint8_t>& bytes) {
  // ENet copies the bytes here, so the caller's vector may go right after.
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (p == nullptr) return false;
  // A queued packet belongs to ENet; a refused one is still ours to destroy.
  if (enet_peer_send(peer, 0, p) != 0) {
    enet_packet_destroy(p);
    return false;
  }
  return true;
}

}  // namespace net
