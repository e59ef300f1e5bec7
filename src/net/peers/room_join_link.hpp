// The native joiner's link to a room server: the page's WebSocket at /net?room=CODE,
// over TLS for an https:// link.
#pragma once

#include <memory>
#include <string>

#include "net/peers/join_link.hpp"
#include "net/web/web_rules.hpp"

namespace net {

// room: a code, or "new" to make a room; ca_file: the authorities a TLS link trusts
// ("": the system's). Throws std::runtime_error for a TLS link in a build without TLS.
std::unique_ptr<JoinLink> room_join_link(const RoomUrl& url, const std::string& room, bool watch,
                                         const std::string& ca_file = "");
// Why `path` will not do as --ca-file, in a line ("" when it will).
std::string ca_file_fault(const std::string& path);
// Whether this build speaks TLS to a room server.
bool room_links_have_tls();

}  // namespace net
