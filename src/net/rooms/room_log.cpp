// The room server's log lines.
#include "net/rooms/room_log.hpp"

#include <ctime>

namespace net {

// Turns room events into lines of text and writes them out whole. log_line puts the time from
// iso_time first, then the event's name, then the room, the address and the detail, each passed
// through escaped so that no value can bring in a line break of its own. RoomLog::write adds the
// one newline and holds the mutex over both the output and the count, so lines from several
// threads do not mix. The name tables are indexed by an enum's number and must keep that enum's
// order.
std::string escaped(std::string_view text, bool field) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7f || c == '\\' || (field && c == ' ')) {
      out += "\\x";
      // The two halves of the unsigned byte each index hex within 0 to 15: a newline, 0x0a, comes
      // out as \x0a.
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string iso_time(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms % 1000));
  return text;
}

std::string_view gone_name(Gone why) {
  static constexpr std::string_view names[] = {"closed", "idle",     "behind",
                                               "memory", "replaced", "stop"};
  return names[static_cast<int>(why)];
}

std::string log_line(std::chrono::system_clock::time_point when, RoomEvent event,
                     std::string_view room, std::string_view address, std::string_view detail) {
  static constexpr std::string_view names[] = {"made", "joined", "left",    "ended",  "refused",
                                               "slow", "stuck",  "started", "stopped"};
  std::string line = iso_time(when);
  line += ' ';
  line += names[static_cast<int>(event)];
  line += ' ';
  line += room.empty() ? "-" : escaped(room, true);
  line += ' ';
  line += address.empty() ? "-" : escaped(address, true);
  line += ' ';
  line += detail.empty() ? "-" : escaped(detail, false);
  return line;
}

void RoomLog::write(RoomEvent event, std::string_view room, std::string_view address,
                    std::string_view detail) {
  // The line is built before the lock is taken, so other threads wait only for the output.
  const std::string line =
      log_line(std::chrono::system_clock::now(), event, room, address, detail) + "\n";
  const std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
  ++lines_;
}

}  // namespace net
