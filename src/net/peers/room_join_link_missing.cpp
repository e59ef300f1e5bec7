// A build without Boost.Beast reaches no room server.
#include <stdexcept>

#include "net/peers/room_join_link.hpp"

namespace net {

// Answers the room link's calls without a network: it reports no TLS, gives a reason against every
// --ca-file, and throws when a link is asked for.
bool room_links_have_tls() { return false; }

std::string ca_file_fault(const std::string&) {
  return "--ca-file goes with a room server's https:// link, and this build joins none";
}

std::unique_ptr<JoinLink> room_join_link(const RoomUrl&, const std::string&, bool,
                                         const std::string&) {
  throw std::runtime_error("this build joins no room server (it was built without Boost)");
}

}  // namespace net
