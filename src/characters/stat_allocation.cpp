// Stand-in until the stat dialogue lands.
#include "characters/stat_allocation.hpp"

namespace characters {

void allocate_points(platform::Machine& m, match::GameState& g, int player, match::i16&) {
  platform::color(m, 15, 0);
  g.player(player).hit_points = g.player(player).max_hit_points;
}

}  // namespace characters
