// Stand-in until the arena lands: the bare frame, no objects.
#include "match/arena.hpp"

#include <cmath>

namespace match {

void draw_arena(platform::Machine& m, GameState& g) {
  platform::color(m, 15, 0);
  platform::cls(m);
  platform::color(m, 8, 0);
  for (int row = arena::frame_top; row <= arena::frame_bottom; ++row) {
    platform::locate(m, row, 1);
    const bool edge = row == arena::frame_top || row == arena::frame_bottom;
    std::string line(42, edge ? '\xCD' : static_cast<char>(glyph::floor));
    line.front() = '\xB3';
    line.back() = '\xBA';
    platform::print(m, line);
  }
  g.player(1).row = arena::start_row_one;
  g.player(1).col = arena::start_col_one;
  g.player(2).row = arena::start_row_two;
  g.player(2).col = arena::start_col_two;
}

Square random_arena_square(platform::Machine& m) {
  Square s;
  s.row = static_cast<i16>(std::floor(platform::rnd(m) * 10) + 2);
  s.col = static_cast<i16>(std::floor(platform::rnd(m) * 40) + 2);
  return s;
}

void place_snares(platform::Machine&, GameState&, int) {}
void place_walls(platform::Machine&, GameState&, int) {}
void place_warps(platform::Machine&, GameState&, int) {}
void place_traps(platform::Machine&, GameState&, int) {}
void redraw_objects(platform::Machine&, const GameState&, int) {}

void move_to_random_square(platform::Machine& m, GameState& g, int p) {
  const Square s = random_arena_square(m);
  g.player(p).row = s.row;
  g.player(p).col = s.col;
}

}  // namespace match
