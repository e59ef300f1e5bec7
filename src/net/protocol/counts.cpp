// The counts' lines for --net-stats.
#include "net/protocol/counts.hpp"

#include <cstdio>

namespace net {

std::string KeyTimer::text() const {
  char line[128];
  std::snprintf(line, sizeof line, "%.1f ms on average, %.1f ms at worst over %d keys",
                count_ > 0 ? total_ms_ / count_ : 0.0, worst_ms_, count_);
  return line;
}

}  // namespace net
