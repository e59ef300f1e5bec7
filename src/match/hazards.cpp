// Stand-in until attacks and hazards land.
#include "match/hazards.hpp"

namespace match {

void attack(platform::Machine&, GameState&, int, int) {}
void check_warps(platform::Machine&, GameState&) {}
void check_traps(platform::Machine&, GameState&) {}
void spring_trap(platform::Machine&, GameState&, int) {}
void check_snares(GameState&) {}

}  // namespace match
