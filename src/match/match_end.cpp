// The end of a match: the winner's stat point, healing, arena growth, rewards.
#include "match/match_end.hpp"

#include <cmath>

namespace match {

void end_match(platform::Machine& m, GameState& g, int w, StatDialogue stat_dialogue) {
  // Rows 16-22 go blank; the arena, the legend and rows 13-15 stay.
  platform::locate(m, 16, 5);
  for (int line = 0; line < 7; ++line) platform::print_line(m, platform::spaces(76));

  platform::locate(m, 16, 1);
  i16 points = 1;
  stat_dialogue(m, g, w, points);

  // Player two first, then player one, so a maximum raised just now counts.
  g.player(2).hit_points = g.player(2).max_hit_points;
  g.player(1).hit_points = g.player(1).max_hit_points;
  grow_arena(m, g);
  platform::cls(m);

  add_to(g.games_completed, 1);
  add_to(g.player(w).wins, 1);
  add_to(g.player(w).credits, 250);
  add_to(g.player(other(w)).credits, 100);
}

void grow_arena(platform::Machine& m, GameState& g) {
  // Full marks hold for this call only; a draw on a full kind is made again.
  bool snares_full = false, walls_full = false, warps_full = false, traps_full = false;
  for (;;) {
    if (snares_full && walls_full && warps_full && traps_full) return;
    const int k = static_cast<int>(std::floor(platform::rnd(m) * 4)) + 1;
    if (k == 1) ++g.snare_count;
    if (k == 2) ++g.wall_count;
    if (k == 3) ++g.warp_count;
    if (k == 4) ++g.trap_count;
    if (g.snare_count > counts::snare_cap) {
      g.snare_count = counts::snare_cap;
      snares_full = true;
    } else if (g.wall_count > counts::wall_cap) {
      g.wall_count = counts::wall_cap;
      walls_full = true;
    } else if (g.warp_count > counts::warp_cap) {
      g.warp_count = counts::warp_cap;
      warps_full = true;
    } else if (g.trap_count > counts::trap_cap) {
      g.trap_count = counts::trap_cap;
      traps_full = true;
    } else {
      return;
    }
  }
}

}  // namespace match
