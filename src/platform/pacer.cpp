// The match pace.
#include "platform/pacer.hpp"

namespace platform {

Pacer::Pacer(int passes_per_second) {
  // Otherwise the period stays zero, which paced() takes as unpaced. 20 passes give 50 ms.
  if (passes_per_second > 0)
    period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(1'000'000'000) /
                                                          passes_per_second);
}

Pacer::Clock::time_point Pacer::next_pass(Clock::time_point now) {
  if (!paced()) return now;
  // With 50 ms, a pass 30 ms late keeps the old count; one 60 ms late restarts it.
  if (next_ < now - period_) next_ = now;
  const Clock::time_point start = next_;
  next_ += period_;
  return start;
}

}  // namespace platform
