// Down-sampling the graphics screen into half-block terminal cells.
#include "frontends/terminal/picture.hpp"

#include <algorithm>
#include <array>

namespace host::frontends::terminal {

using namespace platform;
namespace {

constexpr int full_cols = GraphicsScreen::width;
constexpr int full_rows = GraphicsScreen::height / 2;

}  // namespace

PictureSize picture_size(int terminal_cols, int terminal_rows) {
  int cols = std::clamp(terminal_cols, 0, full_cols);
  // Negative sizes clamp to 0, which gives an empty picture.
  int rows = std::clamp(terminal_rows, 0, full_rows);
  // Keep the 80x25 screen's proportions: 16 columns for every 5 rows.
  if (cols * 5 > rows * 16) {
    // Shrinks whichever side is too long, rounding down so the result still fits. For 80x24, 400 >
    // 384, so cols becomes 76; for 100x40, 500 <= 640, so rows becomes 31.
    cols = rows * 16 / 5;
  } else {
    rows = cols * 5 / 16;
  }
  return {cols, rows};
}

void sample_picture(const GraphicsScreen& g, PictureSize size, std::vector<std::uint8_t>& out) {
  const int lines = 2 * size.rows;
  out.assign(static_cast<std::size_t>(size.cols) * static_cast<std::size_t>(lines), 0);
  for (int line = 0; line < lines; ++line) {
    const int y0 = line * GraphicsScreen::height / lines;
    const int y1 = std::max(y0 + 1, (line + 1) * GraphicsScreen::height / lines);
    for (int col = 0; col < size.cols; ++col) {
      const int x0 = col * GraphicsScreen::width / size.cols;
      const int x1 = std::max(x0 + 1, (col + 1) * GraphicsScreen::width / size.cols);
      std::array<int, 4> count{};
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ++count[static_cast<std::size_t>(g.pixel(x, y))];
      int best = 0;
      // Going upwards with >= hands ties to the higher value: counts of 8, 8, 0, 0 choose 1.
      for (int v = 1; v < 4; ++v)
        if (count[static_cast<std::size_t>(v)] >= count[static_cast<std::size_t>(best)]) best = v;
      out[static_cast<std::size_t>(line) * static_cast<std::size_t>(size.cols) +
          static_cast<std::size_t>(col)] = static_cast<std::uint8_t>(best);
    }
  }
}

}  // namespace host::frontends::terminal
