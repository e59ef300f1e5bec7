// The room server's log: one line per room event on standard output,
// "ISO-TIME EVENT ROOM ADDRESS DETAIL", every byte a stranger could have chosen escaped.
#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace net {

// slow: a room's game ran long before its next wait, holding its worker's other rooms;
// stuck: so long that the server ends (what else that worker holds is lost with it);
// started: the server listens; stopped: it ends.
enum class RoomEvent { made, joined, left, ended, refused, slow, stuck, started, stopped };

// Why a joiner went: it closed (or its connection broke); it was silent for the idle
// timeout; it could not keep up with its own queue; its room was over its memory and it
// was furthest behind; another took its place; the server let it go (its room ending,
// the server stopping, a game over).
enum class Gone { closed, idle, behind, memory, replaced, stop };
inline constexpr std::size_t gone_reasons = 6;
std::string_view gone_name(Gone why);

// Control bytes, bytes past ASCII and the backslash as \xHH (a field's blanks too, so
// that a line always splits into its five parts; DETAIL is the rest of the line).
std::string escaped(std::string_view text, bool field);

// 2026-12-26T03:04:05.678Z
std::string iso_time(std::chrono::system_clock::time_point when);

// One line without its line end; an empty ROOM or ADDRESS is "-".
std::string log_line(std::chrono::system_clock::time_point when, RoomEvent event,
                     std::string_view room, std::string_view address, std::string_view detail);

// Writes whole lines, flushed one by one, from any thread.
class RoomLog {
 public:
  explicit RoomLog(std::FILE* out) : out_(out) {}
  void write(RoomEvent event, std::string_view room, std::string_view address,
             std::string_view detail);
  std::size_t lines() const { return lines_; }

 private:
  std::FILE* out_;
  std::mutex mutex_;
  std::size_t lines_ = 0;
};

}  // namespace net
