// Stand-in until collisions land: both players go back to their saved squares.
#include "match/collisions.hpp"

namespace match {

void resolve_collision(GameState& g) {
  for (int p = 1; p <= 2; ++p) {
    g.player(p).row = g.player(p).prev_row;
    g.player(p).col = g.player(p).prev_col;
  }
}
void push_player(GameState&, int, int, int, int) {}
void check_walls(GameState&) {}

}  // namespace match
