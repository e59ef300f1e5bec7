// Stand-in until the status panel lands.
#include "match/status_panel.hpp"

namespace match {

void draw_panel(platform::Machine&, GameState&) {}
void refresh_panel(platform::Machine&, const GameState&) {}
int hit_point_colour(const GameState&, int) { return colour::light_green; }

}  // namespace match
