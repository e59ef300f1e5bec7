// What one address may do, whoever serves it: so many of a thing a minute (rooms made,
// joins, wrong codes), counted as a bucket that refills at that rate, and so many held
// at once (connections). No sockets here.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace net {

// The key every count and rate of the servers keeps an address under: an IPv4 address
// alone (an IPv4-mapped IPv6 one as IPv4), an IPv6 one by its first `ipv6_prefix` bits
// (a household, or one machine, is given a whole /64), as "2001:db8:1:2::/64". Text
// that is no address is its own key.
std::string address_group(std::string_view address, int ipv6_prefix = 64);

class RatePerAddress {
 public:
  using Clock = std::chrono::steady_clock;
  // per_minute: what a full bucket holds and refills in a minute (0: nothing allowed).
  // Past `addresses` remembered, those with full buckets are forgotten; when none is, a
  // new address is refused until one is (an attack from that many addresses at once).
  RatePerAddress(int per_minute, std::size_t addresses = 65536)
      : per_minute_(per_minute), most_(addresses) {}
  // Takes one from the address's bucket; false when it is empty.
  bool take(const std::string& address, Clock::time_point now);
  // Whether one could be taken, without taking it.
  bool may(const std::string& address, Clock::time_point now) const;
  std::size_t size() const { return buckets_.size(); }

 private:
  struct Bucket {
    double left = 0;
    Clock::time_point at{};
  };
  double refilled(const Bucket& b, Clock::time_point now) const;
  void forget_full(Clock::time_point now);

  int per_minute_;
  std::size_t most_;
  std::unordered_map<std::string, Bucket> buckets_;
};

// Connections held per address, given back as they end.
class CountPerAddress {
 public:
  explicit CountPerAddress(int most) : most_(most) {}
  bool take(const std::string& address);
  void give_back(const std::string& address);
  int count(const std::string& address) const {
    const auto found = counts_.find(address);
    return found == counts_.end() ? 0 : found->second;
  }
  int total() const { return total_; }

 private:
  int most_;
  int total_ = 0;
  std::unordered_map<std::string, int> counts_;
};

}  // namespace net
