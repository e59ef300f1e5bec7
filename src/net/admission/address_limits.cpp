// Rates and counts per address.
#include "net/admission/address_limits.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

namespace net {

// Text without a colon, IPv4 included, comes back unchanged and unchecked, as does text that
// inet_pton rejects. Two IPv6 addresses that differ only after the prefix give the same key.
std::string address_group(std::string_view address, int ipv6_prefix) {
  const std::string text(address);
  std::array<unsigned char, 16> bytes{};
  if (text.find(':') == std::string::npos || inet_pton(AF_INET6, text.c_str(), bytes.data()) != 1)
    return text;
  constexpr std::array<unsigned char, 12> mapped{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::equal(mapped.begin(), mapped.end(), bytes.begin())) {
    char v4[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, bytes.data() + 12, v4, sizeof v4);
    return v4;
  }
  const int bits = std::clamp(ipv6_prefix, 1, 128);
  for (int i = 0; i < 16; ++i) {
    // How many leading bits of this byte survive: with 60 bits, bytes 0 to 6 keep 8 (mask 0xff),
    // byte 7 keeps 60 - 56 = 4 (mask 0xf0), and the rest keep 0 and are cleared.
    const int keep = std::clamp(bits - 8 * i, 0, 8);
    bytes[static_cast<std::size_t>(i)] &= static_cast<unsigned char>(0xff00 >> keep);
  }
  char v6[INET6_ADDRSTRLEN] = {};
  inet_ntop(AF_INET6, bytes.data(), v6, sizeof v6);
  return std::string(v6) + "/" + std::to_string(bits);
}

// Works out the level at `now` without storing it. At 6 a minute, a bucket left at 0 holds 3 after
// 30 seconds, and it stops at 6 however long it rests.
double RatePerAddress::refilled(const Bucket& b, Clock::time_point now) const {
  const double minutes = std::chrono::duration<double>(now - b.at).count() / 60.0;
  return std::min<double>(per_minute_, b.left + std::max(0.0, minutes) * per_minute_);
}

void RatePerAddress::forget_full(Clock::time_point now) {
  // A full bucket says no more than a missing one, since take() starts an unknown address full, so
  // dropping it loses nothing.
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
  // Level and time must be stored together, even when the take then fails: moving only one would
  // lose the elapsed time or credit it twice.
  b.left = refilled(b, now);
  b.at = now;
  if (b.left < 1.0) return false;
  b.left -= 1.0;
  return true;
}

bool CountPerAddress::take(const std::string& address) {
  int& n = counts_[address];
  if (n >= most_) {
    // The lookup above inserted a zero for a new address; with a limit of 0 it would otherwise
    // stay in the map.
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
