// Writes PITBRAWL.FNT: the 59 title glyphs, 8 rows of 8 cells each, one row per line.
// "1" is the letter, "0" a one-pixel outline around it, "." leaves the picture showing.
#include <cstdio>
#include <fstream>

#include "glyph_shapes.hpp"

namespace {

constexpr int cells = 8;
constexpr int left = 1;  // the shape's first column in the cell; row 0 is its top

bool inked(const tools::Shape& shape, int row, int col) {
  const int r = row;
  const int c = col - left;
  return r >= 0 && r < tools::shape_rows && c >= 0 && static_cast<std::size_t>(c) < shape[static_cast<std::size_t>(r)].size() &&
         shape[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == '#';
}

char cell(const tools::Shape& shape, int row, int col) {
  if (inked(shape, row, col)) return '1';
  for (int dr = -1; dr <= 1; ++dr)
    for (int dc = -1; dc <= 1; ++dc)
      if (inked(shape, row + dr, col + dc)) return '0';
  return '.';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.FNT\n", argv[0]);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  for (const tools::Shape& shape : tools::shapes) {
    for (int row = 0; row < cells; ++row) {
      for (int col = 0; col < cells; ++col) out << cell(shape, row, col);
      out << "\r\n";
    }
  }
  return out.flush() ? 0 : 1;
}
