// A build without Boost: no web server, the host plays over ENet only.
#include "net/web/web_server.hpp"

namespace net {

std::unique_ptr<WebServer> start_web_server(const WebServerSettings&, WebPeers&, Admission&) {
  return nullptr;
}

}  // namespace net
