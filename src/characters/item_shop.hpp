// The item shop after every match: potions, wands, detectors and trainer passes.
#pragma once

#include "match/game_state.hpp"
#include "platform/machine.hpp"

namespace characters {

// How the shop draws itself after a key: only what the key changed, or (a reference for
// tests and benchmarks) everything, as the screen looks the same either way.
enum class ShopDrawing { changes, everything };

// Returns, with the screen cleared, only through the "Leave" entry.
void item_shop(platform::Machine& m, match::GameState& g, int player,
               ShopDrawing drawing = ShopDrawing::changes);

}  // namespace characters
