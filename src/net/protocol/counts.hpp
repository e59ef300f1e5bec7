// What a session counts, whatever carries its messages: the time from a key to the
// screen it changes, and the messages dropped.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace net {

// Key to screen: from the oldest key not yet answered to the next screen change.
class KeyTimer {
 public:
  using Clock = std::chrono::steady_clock;
  void key(Clock::time_point t = Clock::now()) {
    if (!since_) since_ = t;
  }
  void screen(Clock::time_point t = Clock::now()) {
    if (!since_) return;
    const double ms = std::chrono::duration<double, std::milli>(t - *since_).count();
    total_ms_ += ms;
    worst_ms_ = std::max(worst_ms_, ms);
    ++count_;
    since_.reset();
  }
  // "12.3 ms on average, 20.1 ms at worst over 4 keys"
  std::string text() const;

 private:
  std::optional<Clock::time_point> since_;
  double total_ms_ = 0, worst_ms_ = 0;
  int count_ = 0;
};

struct Counts {
  std::uint64_t dropped = 0;       // malformed, oversized, out of order or unexpected messages
  std::uint64_t dropped_keys = 0;  // keys from spectators
};

}  // namespace net
