// The arena: the frame and legend, placing the four kinds of objects, redrawing them
// each pass, and moving a player to a random square. Never draws a player.
#pragma once

#include "match/game_state.hpp"
#include "platform/colours.hpp"
#include "platform/machine.hpp"

namespace match {

// How each kind of object is shown, always on black.
struct ObjectLook {
  int glyph;
  int fg;
};
namespace look {
constexpr ObjectLook snare{glyph::snare, platform::colour::green};
constexpr ObjectLook wall{glyph::wall, platform::colour::bright_white};
constexpr ObjectLook warp{glyph::warp, platform::colour::light_red};
constexpr ObjectLook trap{glyph::trap, platform::colour::white};
}  // namespace look

// Clears the screen, draws the frame and the controls legend, and puts both players
// on their start squares (without drawing them).
void draw_arena(platform::Machine& m, GameState& g);
// Two draws, the row first.
Square random_arena_square(platform::Machine& m);
void place_snares(platform::Machine& m, GameState& g, int n);
void place_walls(platform::Machine& m, GameState& g, int n);
void place_warps(platform::Machine& m, GameState& g, int n);
void place_traps(platform::Machine& m, GameState& g, int n);
// Draws snares, walls, warps and the first t traps that are revealed, in that order;
// cells that still show them are left as they are (g.kept).
void redraw_objects(platform::Machine& m, GameState& g, int t);
// Gives player p a random square that holds no snare and no wall; prints nothing.
void move_to_random_square(platform::Machine& m, GameState& g, int p);

}  // namespace match
