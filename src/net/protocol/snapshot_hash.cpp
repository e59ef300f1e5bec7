// The screen's hash: FNV-1a over the snapshot, and a quicker way to the same figure.
#include <algorithm>
#include <cstring>

#include "net/protocol/protocol.hpp"

namespace net {
namespace {

constexpr std::uint32_t basis = 2166136261u, prime = 16777619u;

constexpr std::uint32_t prime_power(std::size_t n) {
  std::uint32_t p = 1;
  for (std::size_t i = 0; i < n; ++i) p *= prime;
  return p;
}

// A zero byte only multiplies by the prime, so eight of them (much of a cleared
// graphics memory) are one multiply by its eighth power.
std::uint32_t fnv1a(std::uint32_t h, std::span<const std::uint8_t> bytes) {
  constexpr std::uint32_t prime8 = prime_power(8);
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, &bytes[i], sizeof word);
    if (word == 0) {
      h *= prime8;
      continue;
    }
    for (std::size_t k = i; k < i + 8; ++k) h = (h ^ bytes[k]) * prime;
  }
  for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * prime;
  return h;
}

}  // namespace

std::uint32_t snapshot_hash(const ScreenSnapshot& snap) { return fnv1a(basis, snap); }

std::uint32_t SnapshotHasher::operator()(const ScreenSnapshot& snap) {
  constexpr std::uint32_t tail_power = prime_power(snapshot::size - head);
  const std::span<const std::uint8_t> tail(snap.begin() + head, snap.end());
  const std::uint32_t h = fnv1a(basis, std::span(snap).first(head));
  if (!std::equal(tail.begin(), tail.end(), tail_.begin())) {
    std::copy(tail.begin(), tail.end(), tail_.begin());
    known_.reset();
  }
  const std::uint8_t low = static_cast<std::uint8_t>(h);
  if (!known_[low]) {
    sum_[low] = fnv1a(h, tail) - h * tail_power;
    known_.set(low);
  }
  return h * tail_power + sum_[low];
}

}  // namespace net
