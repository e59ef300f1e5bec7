// The browser build's joiner link: the WebSocket the page (web/join.js) opened to the
// host, its messages passed in and out of the program.
#pragma once

#include <memory>
#include <string>

#include "net/peers/join_link.hpp"

namespace net {

// `where`: the host as the page names it, for the messages ("192.168.1.5:24737").
std::unique_ptr<JoinLink> page_join_link(std::string where);

}  // namespace net
