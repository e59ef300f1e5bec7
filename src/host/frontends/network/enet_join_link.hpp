// The native joiner's link: one ENet peer.
#pragma once

#include <memory>

#include "host/frontends/network/join_link.hpp"
#include "host/frontends/network/link.hpp"

namespace host::frontends::network {

std::unique_ptr<JoinLink> enet_join_link(const ENetAddress& address);

}  // namespace host::frontends::network
