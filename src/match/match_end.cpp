// Stand-in until the match end lands: heal, count the match, clear.
#include "match/match_end.hpp"

namespace match {

void end_match(platform::Machine& m, GameState& g, int w) {
  g.player(2).hit_points = g.player(2).max_hit_points;
  g.player(1).hit_points = g.player(1).max_hit_points;
  platform::cls(m);
  add_to(g.games_completed, 1);
  add_to(g.player(w).wins, 1);
}
void grow_arena(platform::Machine&, GameState&) {}

}  // namespace match
