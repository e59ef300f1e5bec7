// The 320x200 graphics screen as terminal cells of Unicode half blocks: each cell
// shows two pixel rows (upper as the foreground of the upper half block, lower as the
// background), the picture scaled to the terminal.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine.hpp"

namespace host::frontends::terminal {

struct PictureSize {
  int cols = 0;
  int rows = 0;  // each row holds two picture lines
  bool operator==(const PictureSize&) const = default;
};

// The largest picture that fits a terminal of this size with the monitor's shape
// (320 columns by 100 rows is full detail; larger terminals get no more).
PictureSize picture_size(int terminal_cols, int terminal_rows);

// The pixel value (0-3) of each picture line and column: size.cols values per line,
// 2 * size.rows lines. A block of pixels shows its most frequent value, ties going
// to the higher value (never to the background, 0), so that a line half as thick as
// the block survives down-sampling.
void sample_picture(const platform::GraphicsScreen& g, PictureSize size,
                    std::vector<std::uint8_t>& out);

}  // namespace host::frontends::terminal
