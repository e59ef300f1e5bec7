// The computer player's own generator: its choices never draw from the game's.
#pragma once

#include <cstdint>

namespace computer {

class Random {
 public:
  // Players seeded alike but numbered differently draw differently.
  Random(std::uint32_t seed, int stream) {
    state_ = (static_cast<std::uint64_t>(seed) << 8 | static_cast<std::uint64_t>(stream)) +
             0x9E3779B97F4A7C15u;
  }
  // splitmix64: small, fast and well mixed.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // 0 to n - 1 (n > 0).
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // True with the chance percent / 100.
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

}  // namespace computer
