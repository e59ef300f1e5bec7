// The arena: the frame and the controls legend, placing the four kinds of objects at
// the start of a match, redrawing them every pass, and the random square of a warp.
#include "match/arena.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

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

// How each kind of object is shown, always on black.
struct Look {
  int glyph;
  int fg;
};
constexpr Look snare_look{glyph::snare, colour::green};
constexpr Look wall_look{glyph::wall, colour::bright_white};
constexpr Look warp_look{glyph::warp, colour::light_red};
constexpr Look trap_look{glyph::trap, colour::white};

// The entries of a list that a count puts in use; never more than the list holds.
int in_use(int count) { return std::clamp(count, 0, list_room); }

template <typename S>
void draw_object(platform::Machine& m, const S& square, Look look) {
  const char ch = static_cast<char>(look.glyph);
  platform::color(m, look.fg, colour::black);
  platform::locate(m, square.row, square.col);
  platform::print(m, std::string_view(&ch, 1));
}

// The reference way of redrawing: a locate and a print for every object.
void redraw_objects_printing(platform::Machine& m, const GameState& g, int t) {
  auto draw_all = [&m](const auto& list, int count, Look look) {
    if (in_use(count) == 0) return;
    platform::color(m, look.fg, colour::black);
    const char ch = static_cast<char>(look.glyph);
    for (int i = 1; i <= in_use(count); ++i) {
      const auto& square = list[static_cast<std::size_t>(i)];
      platform::locate(m, square.row, square.col);
      platform::print(m, std::string_view(&ch, 1));
    }
  };
  draw_all(g.snares, g.snare_count, snare_look);
  draw_all(g.walls, g.wall_count, wall_look);
  draw_all(g.warps, g.warp_count, warp_look);
  for (int i = 1; i <= in_use(t); ++i) {
    const Trap& trap = g.traps[static_cast<std::size_t>(i)];
    if (trap.revealed == 1) draw_object(m, trap, trap_look);
  }
}

template <typename S>
bool is_start_square(const S& s) {
  return (s.row == arena::start_row_one && s.col == arena::start_col_one) ||
         (s.row == arena::start_row_two && s.col == arena::start_col_two);
}

// Whether square s equals any of entries 1 to count of list.
template <typename S, typename List>
bool on_any(const S& s, const List& list, int count) {
  for (int i = 1; i <= in_use(count); ++i)
    if (same_square(s, list[static_cast<std::size_t>(i)])) return true;
  return false;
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
    draw_object(m, snare, snare_look);
  }
}

// Walls keep off the start squares and the snares already placed.
void place_walls(platform::Machine& m, GameState& g, int n) {
  for (int i = 1; i <= in_use(n); ++i) {
    Square& wall = g.walls[static_cast<std::size_t>(i)];
    do {
      wall = random_arena_square(m);
    } while (is_start_square(wall) || on_any(wall, g.snares, g.snare_count));
    draw_object(m, wall, wall_look);
  }
}

// Warps keep off the walls already placed and the start squares.
void place_warps(platform::Machine& m, GameState& g, int n) {
  for (int i = 1; i <= in_use(n); ++i) {
    Square& warp = g.warps[static_cast<std::size_t>(i)];
    do {
      warp = random_arena_square(m);
    } while (on_any(warp, g.walls, g.wall_count) || is_start_square(warp));
    draw_object(m, warp, warp_look);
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

// A later kind covers an earlier one on a shared square, and every object covers a
// player drawn before it. The colour is set once per kind that has something to draw,
// which leaves the same colour in effect as setting it for every object. Each object
// is written as a cell, with the cursor left where positioned prints would leave it.
void redraw_objects(platform::Machine& m, const GameState& g, int t) {
  if (g.kept.full_redraw) {
    redraw_objects_printing(m, g, t);
    return;
  }
  auto draw_all = [&m](const auto& list, int count, Look look) {
    if (in_use(count) == 0) return;
    platform::color(m, look.fg, colour::black);
    platform::print_glyph_on_each(m, &list[1], in_use(count),
                                  static_cast<std::uint8_t>(look.glyph));
  };
  draw_all(g.snares, g.snare_count, snare_look);
  draw_all(g.walls, g.wall_count, wall_look);
  draw_all(g.warps, g.warp_count, warp_look);
  std::array<Square, list_room> revealed;
  int n = 0;
  for (int i = 1; i <= in_use(t); ++i) {
    const Trap& trap = g.traps[static_cast<std::size_t>(i)];
    if (trap.revealed == 1) revealed[static_cast<std::size_t>(n++)] = {trap.row, trap.col};
  }
  if (n > 0) {
    platform::color(m, trap_look.fg, colour::black);
    platform::print_glyph_on_each(m, revealed.data(), n,
                                  static_cast<std::uint8_t>(trap_look.glyph));
  }
}

void move_to_random_square(platform::Machine& m, GameState& g, int p) {
  Player& pl = g.player(p);
  for (;;) {
    set_square(pl, random_arena_square(m));
    if (on_any(pl, g.snares, g.snare_count)) continue;
    if (on_any(pl, g.walls, g.wall_count)) continue;
    return;
  }
}

}  // namespace match
