// Redrawing the arena objects every pass, over the players drawn before them. The
// objects do not move, so a pass keeps the cells they left (g.kept.objects) and writes
// again only the rows written since, until a list changes.
#include <array>
#include <bit>
#include <bitset>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "match/arena.hpp"

namespace match {

namespace colour = platform::colour;

namespace {

using Objects = KeptDrawing::Objects;
constexpr int cols = platform::TextScreen::cols;
constexpr std::size_t screen_cells = platform::TextScreen::rows * cols;

// The reference way: a locate and a print for every object, the colour set once per
// kind that has something to draw, which leaves the same colour in effect as setting
// it for every object.
void redraw_printing(platform::Machine& m, const GameState& g, int t) {
  auto draw_all = [&m](const auto& list, int count, ObjectLook look) {
    if (in_use(count) == 0) return;
    platform::color(m, look.fg, colour::black);
    const char ch = static_cast<char>(look.glyph);
    for (int i = 1; i <= in_use(count); ++i) {
      const auto& square = list[static_cast<std::size_t>(i)];
      platform::locate(m, square.row, square.col);
      platform::print(m, std::string_view(&ch, 1));
    }
  };
  draw_all(g.snares, g.snare_count, look::snare);
  draw_all(g.walls, g.wall_count, look::wall);
  draw_all(g.warps, g.warp_count, look::warp);
  for (int i = 1; i <= in_use(t); ++i) {
    const Trap& trap = g.traps[static_cast<std::size_t>(i)];
    if (trap.revealed == 1) {
      platform::color(m, look::trap.fg, colour::black);
      platform::locate(m, trap.row, trap.col);
      const char ch = static_cast<char>(look::trap.glyph);
      platform::print(m, std::string_view(&ch, 1));
    }
  }
}

// The same as cells, one list at a time (also in graphics mode, and where a square is
// off the screen: it stops there as locate does).
void redraw_cells(platform::Machine& m, const GameState& g, int t) {
  auto draw_all = [&m](const Square* first, int count, ObjectLook look) {
    if (count == 0) return;
    platform::color(m, look.fg, colour::black);
    platform::print_glyph_on_each(m, first, count, static_cast<std::uint8_t>(look.glyph));
  };
  draw_all(&g.snares[1], in_use(g.snare_count), look::snare);
  draw_all(&g.walls[1], in_use(g.wall_count), look::wall);
  draw_all(&g.warps[1], in_use(g.warp_count), look::warp);
  std::array<Square, list_room> revealed;
  int n = 0;
  for (int i = 1; i <= in_use(t); ++i) {
    const Trap& trap = g.traps[static_cast<std::size_t>(i)];
    if (trap.revealed == 1) revealed[static_cast<std::size_t>(n++)] = {trap.row, trap.col};
  }
  draw_all(revealed.data(), n, look::trap);
}

template <typename T>
bool same_entries(const T* now, const std::array<T, list_room>& then, int n) {
  static_assert(std::has_unique_object_representations_v<T>);
  return std::memcmp(now, then.data(), sizeof(T) * static_cast<std::size_t>(n)) == 0;
}

template <typename T>
void note_entries(const T* now, std::array<T, list_room>& then, int n) {
  std::memcpy(then.data(), now, sizeof(T) * static_cast<std::size_t>(n));
}

// Whether the lists in use are the ones the kept cells were made from.
bool unchanged(const Objects& o, const GameState& g, int t) {
  return o.snares == in_use(g.snare_count) && o.walls == in_use(g.wall_count) &&
         o.warps == in_use(g.warp_count) && o.traps == in_use(t) &&
         same_entries(&g.snares[1], o.snare_list, o.snares) &&
         same_entries(&g.walls[1], o.wall_list, o.walls) &&
         same_entries(&g.warps[1], o.warp_list, o.warps) &&
         same_entries(&g.traps[1], o.trap_list, o.traps);
}

bool on_screen(int row, int col) {
  return row >= 1 && row <= platform::TextScreen::rows && col >= 1 && col <= cols;
}

// Notes the lists and works out the cells the objects leave: a later object covers an
// earlier one on its square. False, with nothing noted, when a square is off the screen.
bool note_objects(Objects& o, const GameState& g, int t) {
  o.on = nullptr;
  o.snares = in_use(g.snare_count);
  o.walls = in_use(g.wall_count);
  o.warps = in_use(g.warp_count);
  o.traps = in_use(t);
  note_entries(&g.snares[1], o.snare_list, o.snares);
  note_entries(&g.walls[1], o.wall_list, o.walls);
  note_entries(&g.warps[1], o.warp_list, o.warps);
  note_entries(&g.traps[1], o.trap_list, o.traps);

  std::array<std::uint16_t, screen_cells> left;
  std::bitset<screen_cells> covered;
  o.rows = 0;
  o.fg = -1;
  bool fits = true;
  auto put = [&](int row, int col, ObjectLook look) {
    if (!on_screen(row, col)) {
      fits = false;
      return;
    }
    const auto place = static_cast<std::size_t>((row - 1) * cols + (col - 1));
    const platform::Cell cell{static_cast<std::uint8_t>(look.glyph),
                              platform::attribute_of(look.fg, colour::black)};
    std::memcpy(&left[place], &cell, sizeof cell);
    covered.set(place);
    o.rows |= platform::row_mask(row, row);
    o.fg = look.fg;
    o.cursor_row = row;
    o.cursor_col = col;
  };
  for (int i = 0; i < o.snares; ++i) put(o.snare_list[i].row, o.snare_list[i].col, look::snare);
  for (int i = 0; i < o.walls; ++i) put(o.wall_list[i].row, o.wall_list[i].col, look::wall);
  for (int i = 0; i < o.warps; ++i) put(o.warp_list[i].row, o.warp_list[i].col, look::warp);
  for (int i = 0; i < o.traps; ++i)
    if (o.trap_list[i].revealed == 1) put(o.trap_list[i].row, o.trap_list[i].col, look::trap);
  if (!fits) return false;

  std::uint16_t n = 0;
  for (int row = 1; row <= platform::TextScreen::rows; ++row) {
    o.first[static_cast<std::size_t>(row - 1)] = n;
    if ((o.rows & platform::row_mask(row, row)) == 0) continue;
    for (int col = 1; col <= cols; ++col) {
      const auto place = static_cast<std::size_t>((row - 1) * cols + (col - 1));
      if (!covered.test(place)) continue;
      o.at[n] = static_cast<std::uint16_t>(place);
      o.cell[n] = left[place];
      ++n;
    }
  }
  o.first[platform::TextScreen::rows] = n;
  return true;
}

}  // namespace

// The kept cells of the rows written since the last pass (all of them after a change
// of the lists), then the colour and cursor that drawing every object leaves.
void redraw_objects(platform::Machine& m, GameState& g, int t) {
  if (g.kept.full_redraw) {
    redraw_printing(m, g, t);
    return;
  }
  if (m.mode != platform::ScreenMode::text) {
    redraw_cells(m, g, t);
    return;
  }
  Objects& o = g.kept.objects;
  std::uint32_t rows = 0;
  if (o.on == &m && unchanged(o, g, t)) {
    rows = platform::rows_written(m, KeptDrawing::object_marks, &g.kept) & o.rows;
  } else if (note_objects(o, g, t)) {
    o.on = &m;
    rows = o.rows;
  } else {
    redraw_cells(m, g, t);
    return;
  }
  while (rows != 0) {
    const int r = std::countr_zero(rows);  // row r + 1
    rows &= rows - 1;
    const std::size_t first = o.first[static_cast<std::size_t>(r)];
    const std::size_t last = o.first[static_cast<std::size_t>(r) + 1];
    platform::put_cells(m, &o.at[first], &o.cell[first], last - first, 1u << r);
  }
  if (o.fg >= 0) {
    platform::color(m, o.fg, colour::black);
    platform::cursor_after(m, o.cursor_row, o.cursor_col);
  }
  platform::keep_rows(m, KeptDrawing::object_marks, &g.kept);
}

}  // namespace match
