// The pieces both screen checks hash with: words read little-endian whatever the
// machine, and a final mix that spreads every bit of a lane over all of them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace host::hash_words {

// The multiplier of every lane step, odd so that each step is a bijection.
inline constexpr std::uint64_t k = 0x9E3779B97F4A7C15u;

// The 8 bytes at p as a little-endian word.
inline std::uint64_t word_at(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

inline std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDu;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53u;
  return h ^ (h >> 33);
}

}  // namespace host::hash_words
