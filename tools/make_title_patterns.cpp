// Writes PITBRAWL.PAT: a 16x15 picture for each letter, one row per line, digits as
// colours (0 white, 1 cyan, 2 red, 3 light grey on the title's palette). "B" is the
// red fighter facing right and "A" the cyan one facing left; every other letter is
// its own shape, red with a cyan shadow.
#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "glyph_shapes.hpp"

namespace {

constexpr int cols = 16;
constexpr int rows = 15;
using Picture = std::array<std::string, rows>;

// Helmet with a crest, sword raised in the right hand, round shield on the left arm.
const Picture red_fighter = {
    "0000002222000000", "0000033333000000", "0000333333300003", "0000333111300033",
    "0000333333300330", "0000033333003300", "0000003330033000", "0033322222233000",
    "0333332222200000", "3331333222200000", "3311133222200000", "3331330111100000",
    "0333002222220000", "0000033000330000", "0000333000333000",
};

Picture mirrored_in_cyan(const Picture& p) {
  Picture out;
  for (int r = 0; r < rows; ++r) {
    std::string row(p[static_cast<std::size_t>(r)].rbegin(), p[static_cast<std::size_t>(r)].rend());
    for (char& c : row) c = c == '2' ? '1' : c == '1' ? '2' : c;
    out[static_cast<std::size_t>(r)] = row;
  }
  return out;
}

// The letter's shape doubled in both directions, in red, with a cyan shadow one pixel
// down and right.
Picture letter_picture(char letter) {
  const tools::Shape& shape = tools::shapes[static_cast<std::size_t>(letter - tools::first_code)];
  Picture out;
  for (std::string& row : out) row.assign(cols, '0');
  auto inked = [&](int r, int c) {
    const int sr = r / 2;
    const int sc = (c - 2) / 2;
    return c >= 2 && sr < tools::shape_rows &&
           static_cast<std::size_t>(sc) < shape[static_cast<std::size_t>(sr)].size() &&
           shape[static_cast<std::size_t>(sr)][static_cast<std::size_t>(sc)] == '#';
  };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      char& cell = out[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (inked(r, c)) {
        cell = '2';
      } else if (r > 0 && c > 0 && inked(r - 1, c - 1)) {
        cell = '1';
      }
    }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.PAT\n", argv[0]);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const Picture picture = letter == 'A'   ? mirrored_in_cyan(red_fighter)
                            : letter == 'B' ? red_fighter
                                            : letter_picture(letter);
    for (const std::string& row : picture) out << row << "\r\n";
  }
  return out.flush() ? 0 : 1;
}
