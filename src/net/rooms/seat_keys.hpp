// Two remote players each play with the keys they know: while a match is on the screen,
// seat two's player-one keys (W A S D Z E C, either case) are typed as player two's
// (8 2 6 4 1 9 3) and seat one's player-two keys as player one's; every other key, and
// every key outside a match, goes as typed.
#pragma once

#include "platform/keyboard.hpp"

namespace net {

// seat: 1 or 2.
platform::Key seat_key(int seat, bool match_on, platform::Key key);

}  // namespace net
