// What one client of a screen was last sent, so that a server sends one screen to many
// clients without a copy of it for each: the rows written since the client's last frame,
// and the few head bytes it last had. The server reads the machine's marks once a
// presented screen (ScreenChanges) and hands the same mask to every client's feed.
#pragma once

#include <cstdint>
#include <vector>

#include "net/protocol/protocol.hpp"
#include "platform/machine.hpp"

namespace net {

// The set of the machine's row marks that the network's feeds keep.
constexpr int feed_marks = 3;

// The server's side of the marks, one for a screen however many feed from it: what
// changed on the screen since it last looked, as the mask for every feed's written().
// The rows written since (screen_written) less those written with what they held
// already (a match pass draws its players where they stand): each written row is
// compared with the copy of the text kept here, and only those rows.
class ScreenChanges {
 public:
  std::uint32_t take(platform::Screen& s);

 private:
  decltype(platform::TextScreen::cells) cells_{};  // the text when last taken
};

class ScreenFeed {
 public:
  // What changed since the last frame (text rows, RowMarks::graphics), as
  // ScreenChanges has it.
  void written(std::uint32_t marks) { pending_ |= marks; }
  // The client's next message into `out` (cleared first, its capacity reused), numbered
  // `seq`; false when the client has all of `screen` already. A whole screen first, after
  // restart(), after a change of mode and after the graphics were written; else a rows
  // message with the rows written since the last frame, or with none when only the head
  // changed.
  bool frame(const platform::Screen& screen, std::uint32_t seq, std::vector<std::uint8_t>& out);
  // The next frame is a whole screen (the client lost one, or asked for it).
  void restart() { whole_ = true; }

 private:
  bool whole_ = true;
  std::uint32_t pending_ = 0;
  ScreenHead head_{};  // the head the client has
};

}  // namespace net
