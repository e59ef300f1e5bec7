// The item shop after every match: potions, wands, detectors and trainer passes.
#pragma once

#include "match/game_state.hpp"
#include "platform/machine.hpp"

namespace characters {

// Returns, with the screen cleared, only through the "Leave" entry.
void item_shop(platform::Machine& m, match::GameState& g, int player);

}  // namespace characters
