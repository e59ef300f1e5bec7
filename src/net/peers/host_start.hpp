// Starting a host: ENet, and the web server beside it with the page's folder; then the
// lines (and the QR code) that tell the others how to join.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "net/peers/hosting.hpp"

namespace net {

struct WebChoice {
  bool on = true;           // --web-port=off turns the web server off
  std::optional<int> port;  // --web-port, else the UDP port's number
  std::string site_dir;     // --site-dir, else looked for
  bool may_wait = false;    // a user's terminal or window: the QR code waits for a key
};

// The page's folder: `given` if set (it must hold the page), else beside the program
// (site/), in the installed share folder, or the source tree's web build; "" for none.
std::string find_site(const std::string& given);

// Throws std::runtime_error with a one-line message when it cannot listen.
std::unique_ptr<Hosting> start_hosting(HostSettings settings, const WebChoice& web);

}  // namespace net
