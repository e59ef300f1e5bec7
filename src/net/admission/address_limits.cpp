// Rates and counts per address.
#include "net/admission/address_limits.hpp"

#include <algorithm>

namespace net {

double RatePerAddress::refilled(const Bucket& b, Clock::time_point now) const {
  const double minutes = std::chrono::duration<double>(now - b.at).count() / 60.0;
  return std::min<double>(per_minute_, b.left + std::max(0.0, minutes) * per_minute_);
}

void RatePerAddress::forget_full(Clock::time_point now) {
  std::erase_if(buckets_, [&](const auto& e) { return refilled(e.second, now) >= per_minute_; });
}

bool RatePerAddress::may(const std::string& address, Clock::time_point now) const {
  if (per_minute_ <= 0) return false;
  const auto found = buckets_.find(address);
  if (found == buckets_.end()) return true;
  return refilled(found->second, now) >= 1.0;
}

bool RatePerAddress::take(const std::string& address, Clock::time_point now) {
  if (per_minute_ <= 0) return false;
  auto found = buckets_.find(address);
  if (found == buckets_.end()) {
    if (buckets_.size() >= most_) forget_full(now);
    if (buckets_.size() >= most_) return false;
    found = buckets_.emplace(address, Bucket{static_cast<double>(per_minute_), now}).first;
  }
  Bucket& b = found->second;
  b.left = refilled(b, now);
  b.at = now;
  if (b.left < 1.0) return false;
  b.left -= 1.0;
  return true;
}

bool CountPerAddress::take(const std::string& address) {
  int& n = counts_[address];
  if (n >= most_) {
    if (n == 0) counts_.erase(address);
    return false;
  }
  ++n;
  ++total_;
  return true;
}

void CountPerAddress::give_back(const std::string& address) {
  const auto found = counts_.find(address);
  if (found == counts_.end()) return;
  --total_;
  if (--found->second <= 0) counts_.erase(found);
}

}  // namespace net
