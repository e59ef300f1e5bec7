// A client's frames: whole screens where the rows cannot say what changed, else rows.
#include "net/protocol/screen_feed.hpp"

namespace net {

using namespace platform;

bool ScreenFeed::frame(const Screen& screen, std::uint32_t seq, std::vector<std::uint8_t>& out) {
  const ScreenHead head = take_head(screen);
  if (whole_ || (pending_ & RowMarks::graphics) != 0 ||
      head[snapshot::mode] != head_[snapshot::mode]) {
    whole_message(out, seq, screen);
  } else if ((pending_ & RowMarks::all) != 0 || head != head_) {
    rows_message(out, seq, screen, pending_);
  } else {
    return false;
  }
  whole_ = false;
  pending_ = 0;
  head_ = head;
  return true;
}

}  // namespace net
