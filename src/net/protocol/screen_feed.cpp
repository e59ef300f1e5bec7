// A client's frames: whole screens where the rows cannot say what changed, else rows.
#include "net/protocol/screen_feed.hpp"

#include <bit>
#include <cstring>

namespace net {

using namespace platform;

std::uint32_t ScreenChanges::take(Screen& s) {
  std::uint32_t written = screen_written(s, feed_marks, this);
  keep_rows(s, feed_marks, this);
  // Everything: the marks were another keeper's (or this is the first look), so the copy
  // says nothing; every row stays in, and is copied.
  const bool known = written != RowMarks::everything;
  const Cell* now = s.text.cells.data();
  for (std::uint32_t left = written & RowMarks::all; left != 0; left &= left - 1) {
    const int row = std::countr_zero(left);
    const std::size_t at = static_cast<std::size_t>(row) * TextScreen::cols;
    if (known && std::memcmp(&cells_[at], now + at, row_size) == 0) {
      written &= ~(1u << row);
    } else {
      std::memcpy(&cells_[at], now + at, row_size);
    }
  }
  return written;
}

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
