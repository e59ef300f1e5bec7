// The host's join links from the machine's addresses, and the QR code of one.
#include "net/peers/join_links.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <memory>

#if IRONPIT_QRENCODE
#include <qrencode.h>
#endif

namespace net {
namespace {

std::string link(const std::string& address, std::uint16_t port, const std::string& code) {
  return "http://" + address + ":" + std::to_string(port) + "/?code=" + code;
}

}  // namespace

std::vector<std::string> join_links(const std::string& listen_address, std::uint16_t port,
                                    const std::string& code) {
  if (listen_address != "0.0.0.0") return {link(listen_address, port, code)};
  std::vector<std::string> links;
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return links;
  // Owns the list only once getifaddrs has succeeded; the nodes read in the loop live until this
  // goes.
  const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owned(all, freeifaddrs);
  for (const ifaddrs* a = all; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    const in_addr ip = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
    if ((ntohl(ip.s_addr) >> 24) == 127) continue;  // loopback only when asked for
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &ip, text, sizeof text) == nullptr) continue;
    const std::string l = link(text, port, code);
    // An address found on two interfaces gives one link, at its first place.
    if (std::find(links.begin(), links.end(), l) == links.end()) links.push_back(l);
  }
  return links;
}

std::vector<std::string> qr_code_lines([[maybe_unused]] const std::string& text) {
  std::vector<std::string> lines;
#if IRONPIT_QRENCODE
  const std::unique_ptr<QRcode, void (*)(QRcode*)> qr(
      QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), QRcode_free);
  if (!qr) return lines;
  constexpr int quiet = 2;  // modules of light around it
  const int size = qr->width + 2 * quiet;
  // Takes coordinates that include the border; outside the symbol counts as light. The low bit of
  // a libqrencode module byte means dark.
  const auto dark = [&](int x, int y) {
    x -= quiet;
    y -= quiet;
    return x >= 0 && y >= 0 && x < qr->width && y < qr->width &&
           (qr->data[y * qr->width + x] & 1) != 0;
  };
  // A symbol 21 wide gives size 25 and 13 lines; the last pairs row 24 with a light half.
  for (int y = 0; y < size; y += 2) {
    std::string line = "\x1b[30;47m";  // black on white, whatever the terminal's colours
    for (int x = 0; x < size; ++x) {
      const bool top = dark(x, y), bottom = y + 1 < size && dark(x, y + 1);
      line += top && bottom ? "\u2588" : top ? "\u2580" : bottom ? "\u2584" : " ";
    }
    lines.push_back(line + "\x1b[0m");
  }
#endif
  return lines;
}

}  // namespace net
