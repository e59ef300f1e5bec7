// The match pace: passes of the match loop held to a number per second.
#pragma once

#include <chrono>

namespace platform {

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;
  // 0 or less: unpaced, every pass may start at once.
  explicit Pacer(int passes_per_second = 0);

  // When the pass beginning `now` may start: one period after the one before it. A pass
  // more than a period late starts at once and the count begins anew from it, so a
  // slow stretch (or the time spent in menus) is never made up for with a rush.
  Clock::time_point next_pass(Clock::time_point now);
  bool paced() const { return period_ != Clock::duration::zero(); }

 private:
  Clock::duration period_{};
  Clock::time_point next_ = Clock::time_point::min();
};

}  // namespace platform
