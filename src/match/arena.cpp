// The arena: the frame and the controls legend, placing the four kinds of objects at
// the start of a match, and the random square of a warp.
#include "match/arena.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "match/square_lists.hpp"
#include "platform/colours.hpp"

namespace match {

namespace colour = platform::colour;

namespace {

constexpr std::array<std::string_view, 13> legend = {
    "CONTROLS   PL 1   PL 2", "-=-=-=-=-=-=-=-=-=-=-=-", " NORTH      <W>    <8>",
    " SOUTH      <S>    <2>", " EAST       <D>    <6>",  " WEST       <A>    <4>",
    " ATTACK     <Z>    <1>", " USE POTION <E>    <9>",  " USE WAND   <C>    <3>",
    " QUIT         <ESC>  ",  " PAUSE         <P>",      " RESET CURR",
    "   GAME        <O>",
};

template <typename S>
void draw_object(platform::Machine& m, const S& square, ObjectLook look) {
  const char ch = static_cast<char>(look.glyph);
  platform::color(m, look.fg, colour::black);
  platform::locate(m, square.row, square.col);
  platform::print(m, std::string_view(&ch, 1));
}

template <typename S>
bool is_start_square(const S& s) {
  return (s.row == arena::start_row_one && s.col == arena::start_col_one) ||
         (s.row == arena::start_row_two && s.col == arena::start_col_two);
}

template <typename S>
void set_square(S& entry, Square s) {
  entry.row = s.row;
  entry.col = s.col;
}

}  // namespace

void draw_arena(platform::Machine& m, GameState& g) {
  platform::color(m, colour::bright_white, colour::black);
  platform::cls(m);

  // Double lines top and right, single lines left and bottom.
  platform::color(m, colour::dark_grey, colour::black);
  platform::locate(m, arena::frame_top, arena::frame_left);
  for (int row = arena::frame_top; row <= arena::frame_bottom; ++row) {
    char left = '\xB3', fill = static_cast<char>(glyph::floor), right = '\xBA';
    if (row == arena::frame_top) left = '\xD5', fill = '\xCD', right = '\xBB';
    if (row == arena::frame_bottom) left = '\xC0', fill = '\xC4', right = '\xBD';
    std::array<char, arena::frame_right> line{};
    line.fill(fill);
    line.front() = left;
    line.back() = right;
    platform::print_line(m, std::string_view(line.data(), line.size()));
  }

  platform::color(m, colour::light_green, colour::black);
  for (std::size_t i = 0; i < legend.size(); ++i) {
    platform::locate(m, static_cast<int>(i) + 1, arena::legend_col);
    platform::print(m, legend[i]);
  }

  g.player(1).row = arena::start_row_one;
  g.player(1).col = arena::start_col_one;
  g.player(2).row = arena::start_row_two;
  g.player(2).col = arena::start_col_two;
}

Square random_arena_square(platform::Machine& m) {
  Square s;
  s.row = static_cast<i16>(std::floor(platform::rnd(m) * 10) + arena::first_row);
  s.col = static_cast<i16>(std::floor(platform::rnd(m) * 40) + arena::first_col);
  return s;
}

// Snares go anywhere, even onto a start square or another snare.
void place_snares(platform::Machine& m, GameState& g, int n) {
  for (int i = 1; i <= in_use(n); ++i) {
    Square& snare = g.snares[static_cast<std::size_t>(i)];
    snare = random_arena_square(m);
    draw_object(m, snare, look::snare);
  }
}

// Walls keep off the start squares and the snares already placed.
void place_walls(platform::Machine& m, GameState& g, int n) {
  for (int i = 1; i <= in_use(n); ++i) {
    Square& wall = g.walls[static_cast<std::size_t>(i)];
    do {
      wall = random_arena_square(m);
    } while (is_start_square(wall) || on_any_square(wall, g.snares, g.snare_count));
    draw_object(m, wall, look::wall);
  }
}

// Warps keep off the walls already placed and the start squares.
void place_warps(platform::Machine& m, GameState& g, int n) {
  for (int i = 1; i <= in_use(n); ++i) {
    Square& warp = g.warps[static_cast<std::size_t>(i)];
    do {
      warp = random_arena_square(m);
    } while (on_any_square(warp, g.walls, g.wall_count) || is_start_square(warp));
    draw_object(m, warp, look::warp);
  }
}

// Traps are hidden: only the start squares are kept free of them.
void place_traps(platform::Machine& m, GameState& g, int n) {
  for (int i = 1; i <= in_use(n); ++i) {
    Trap& trap = g.traps[static_cast<std::size_t>(i)];
    do {
      set_square(trap, random_arena_square(m));
      trap.revealed = 0;
    } while (is_start_square(trap));
  }
}

void move_to_random_square(platform::Machine& m, GameState& g, int p) {
  Player& pl = g.player(p);
  for (;;) {
    set_square(pl, random_arena_square(m));
    if (on_any_square(pl, g.snares, g.snare_count)) continue;
    if (on_any_square(pl, g.walls, g.wall_count)) continue;
    return;
  }
}

}  // namespace match
