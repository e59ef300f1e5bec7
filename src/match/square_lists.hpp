// Looking a square up in an object list, four entries at a time: the hazard checks of
// every pass compare both players with every snare and wall.
#pragma once

#include <cstdint>
#include <cstring>

#include "match/game_state.hpp"

namespace match {

// A square's four bytes as one word (std::bit_cast is missing from the browser build's
// library).
inline std::uint32_t square_word(const Square& s) {
  std::uint32_t w;
  std::memcpy(&w, &s, sizeof w);
  return w;
}

// Whether square s (anything with row and col) equals any of entries 1 to count of a
// list (count clamped to the list's room).
template <typename S>
bool on_any_square(const S& s, const std::array<Square, list_room + 1>& list, int count) {
  static_assert(sizeof(Square) == sizeof(std::uint32_t));
  using Lanes = std::uint32_t __attribute__((vector_size(16)));
  const std::uint32_t key = square_word(Square{s.row, s.col});
  const Lanes keys = {key, key, key, key};
  Lanes hits = {0, 0, 0, 0};
  const int n = in_use(count);
  int i = 1;
  for (; i + 3 <= n; i += 4) {
    Lanes entries;
    std::memcpy(&entries, &list[static_cast<std::size_t>(i)], sizeof entries);
    hits |= entries == keys;
  }
  std::uint32_t hit = hits[0] | hits[1] | hits[2] | hits[3];
  for (; i <= n; ++i) hit |= square_word(list[static_cast<std::size_t>(i)]) == key;
  return hit != 0;
}

}  // namespace match
