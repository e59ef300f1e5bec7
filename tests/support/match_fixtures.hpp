// Shared set-up for the match scenario tests: a game state built by hand, a probe of
// the random generator, and placing objects by hand.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "match/game_state.hpp"
#include "platform/machine.hpp"

namespace testing_support {

using match::GameState;
using match::i16;

// Both players with their start values and the set-up's default colours; no objects.
inline GameState fresh_state() {
  GameState g;
  for (int p = 1; p <= 2; ++p) {
    auto& pl = g.player(p);
    pl.strength = 18;
    pl.dexterity = 18;
    pl.hit_points = 50;
    pl.max_hit_points = 50;
  }
  g.player(1).name = "George";
  g.player(2).name = "Martha";
  g.player(1).fg = 1;
  g.player(2).fg = 4;
  g.player(1).glyph = match::glyph::player_one;
  g.player(2).glyph = match::glyph::player_two;
  return g;
}

// The menu handed to a match whose keys never include Escape.
inline void unexpected_menu(platform::Machine&) { ADD_FAILURE() << "the main menu was opened"; }

inline void put(match::Player& p, int row, int col) {
  p.row = static_cast<i16>(row);
  p.col = static_cast<i16>(col);
  p.prev_row = p.row;
  p.prev_col = p.col;
}

template <typename List>
void set_list(List& list, i16& count, std::initializer_list<match::Square> squares) {
  count = 0;
  for (const auto& s : squares) {
    ++count;
    list[static_cast<std::size_t>(count)].row = s.row;
    list[static_cast<std::size_t>(count)].col = s.col;
  }
}

// The code page 437 glyphs of `length` cells from (row, col).
inline std::string cells(const platform::Machine& m, int row, int col, int length) {
  std::string s;
  for (int c = col; c < col + length; ++c) s += static_cast<char>(m.text.at(row, c).glyph);
  return s;
}

// The generator's draws from a given state, without touching the machine under test.
struct Probe {
  explicit Probe(std::uint32_t seed) { m.seed = seed; }
  double draw() { return platform::rnd(m); }
  int below(int k) { return static_cast<int>(std::floor(draw() * k)); }
  match::Square square() {
    match::Square s;
    s.row = static_cast<i16>(below(10) + 2);
    s.col = static_cast<i16>(below(40) + 2);
    return s;
  }
  std::uint32_t state() const { return m.seed; }
  platform::Machine m;
};

// The generator state after `draws` draws from `seed`.
inline std::uint32_t after_draws(std::uint32_t seed, int draws) {
  Probe p(seed);
  for (int i = 0; i < draws; ++i) p.draw();
  return p.state();
}

}  // namespace testing_support
