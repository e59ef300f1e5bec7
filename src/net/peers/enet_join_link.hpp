// The native joiner's link: one ENet peer.
#pragma once

#include <memory>

#include "net/peers/join_link.hpp"
#include "net/peers/link.hpp"

namespace net {

std::unique_ptr<JoinLink> enet_join_link(const ENetAddress& address);

}  // namespace net
