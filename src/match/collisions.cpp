// Walls and the other player: a move is made first and corrected here afterwards.
// Nothing is printed; the next pass draws the players where these rules left them.
#include "match/collisions.hpp"

#include "match/square_lists.hpp"

namespace match {
namespace {

void put_back(Player& p) {
  p.row = p.prev_row;
  p.col = p.prev_col;
}

}  // namespace

// The mover (last_mover) pushes only when strictly stronger; otherwise, and before any
// move of the run, both players return to the squares saved at the last key.
void resolve_collision(GameState& g) {
  Player& one = g.player(1);
  Player& two = g.player(2);
  if (g.last_mover == 2) {
    put_back(one);
    if (two.strength > one.strength) {
      push_player(g, 1, 2, two.prev_row, two.prev_col);
      return;
    }
  } else if (g.last_mover == 1) {
    put_back(two);
    if (one.strength > two.strength) {
      push_player(g, 2, 1, one.prev_row, one.prev_col);
      return;
    }
  }
  put_back(one);
  put_back(two);
}

// A push against the frame fails like a bounce: s stays at the edge and the pusher is
// set one square back from it.
void push_player(GameState& g, int s, int m, int from_row, int from_col) {
  Player& pushed = g.player(s);
  Player& pusher = g.player(m);
  if (pushed.row > from_row) {
    ++pushed.row;
  } else if (pushed.row < from_row) {
    --pushed.row;
  } else if (pushed.col > from_col) {
    ++pushed.col;
  } else if (pushed.col < from_col) {
    --pushed.col;
  }
  if (pushed.row < arena::first_row)
    pushed.row = arena::first_row, pusher.row = arena::first_row + 1;
  if (pushed.row > arena::last_row) pushed.row = arena::last_row, pusher.row = arena::last_row - 1;
  if (pushed.col < arena::first_col)
    pushed.col = arena::first_col, pusher.col = arena::first_col + 1;
  if (pushed.col > arena::last_col) pushed.col = arena::last_col, pusher.col = arena::last_col - 1;
}

// A player pushed onto a wall is put back onto that same square, so it stays there
// until it walks off; its stun is cleared on every such pass. Put back once: the saved
// square meeting a later wall changes nothing more.
void check_walls(GameState& g) {
  for (int p = 1; p <= 2; ++p) {
    Player& pl = g.player(p);
    if (on_any_square(pl, g.walls, g.wall_count)) {
      put_back(pl);
      pl.stun = 0;
    }
  }
}

}  // namespace match
