// Writes PITBRAWL.FNT: the 59 title glyphs, 8 rows of 8 cells each, one row per line.
// "1" is the letter, "0" a one-pixel outline around it (also filling its
// inside), "." leaves the picture showing.
#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "glyph_shapes.hpp"

namespace {

constexpr int cells = 8;
constexpr int left = 1;  // the shape's first column in the cell; row 0 is its top

bool inked(const tools::Shape& shape, int r, int col) {
  const int c = col - left;
  return r >= 0 && r < tools::shape_rows && c >= 0 &&
         static_cast<std::size_t>(c) < shape[static_cast<std::size_t>(r)].size() &&
         shape[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == '#';
}

char ring(const tools::Shape& shape, int row, int col) {
  if (inked(shape, row, col)) return '1';
  for (int dr = -1; dr <= 1; ++dr)
    for (int dc = -1; dc <= 1; ++dc)
      if (inked(shape, row + dr, col + dc)) return '0';
  return '.';
}

// The letter, its outline, and the clear cells; clear cells shut in by the outline (the
// inside of an "O") are outline too, so the lettering has no holes.
std::array<std::string, cells> glyph_rows(const tools::Shape& shape) {
  std::array<std::string, cells> rows;
  for (int r = 0; r < cells; ++r)
    for (int c = 0; c < cells; ++c) rows[static_cast<std::size_t>(r)] += ring(shape, r, c);
  std::array<std::array<bool, cells>, cells> open{};
  std::vector<std::pair<int, int>> todo;
  for (int i = 0; i < cells; ++i)
    for (auto [r, c] : {std::pair{0, i}, {cells - 1, i}, {i, 0}, {i, cells - 1}})
      todo.emplace_back(r, c);
  while (!todo.empty()) {
    const auto [r, c] = todo.back();
    todo.pop_back();
    if (r < 0 || r >= cells || c < 0 || c >= cells) continue;
    auto& seen = open[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    if (seen || rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] != '.') continue;
    seen = true;
    for (auto [dr, dc] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
      todo.emplace_back(r + dr, c + dc);
  }
  for (int r = 0; r < cells; ++r)
    for (int c = 0; c < cells; ++c) {
      char& cell = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (cell == '.' && !open[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])
        cell = '0';
    }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.FNT\n", argv[0]);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  for (const tools::Shape& shape : tools::shapes) {
    for (const std::string& row : glyph_rows(shape)) out << row << "\r\n";
  }
  return out.flush() ? 0 : 1;
}
