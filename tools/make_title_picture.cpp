// Writes PITBRAWL.SCN: the title picture as a raw copy of the 320x200 four-colour
// screen memory behind its 7-byte header. The scene: a stone frame, torches on the
// pillars, a banner under the sky, the crowd on its tiers, and the sand of the pit.
// Colours are pixel values: 0 white, 1 cyan, 2 red, 3 light grey on the title's palette.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/cga.hpp"

namespace {

using platform::cga::height;
using platform::cga::width;
enum : std::uint8_t { white = 0, cyan = 1, red = 2, grey = 3 };

struct Canvas {
  std::array<std::uint8_t, width * height> px{};

  void dot(int x, int y, std::uint8_t c) {
    if (x >= 0 && x < width && y >= 0 && y < height)
      px[static_cast<std::size_t>(y * width + x)] = c;
  }
  std::uint8_t at(int x, int y) const { return px[static_cast<std::size_t>(y * width + x)]; }
  void fill(int x0, int y0, int x1, int y1, std::uint8_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) dot(x, y, c);
  }
  void disc(int cx, int cy, int r, std::uint8_t c) {
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x)
        if (x * x + y * y <= r * r + r / 2) dot(cx + x, cy + y, c);
  }
  void line(int x0, int y0, int x1, int y1, std::uint8_t c) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    for (int err = dx + dy;;) {
      dot(x0, y0, c);
      if (x0 == x1 && y0 == y1) return;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
  // Stone courses: grey blocks with white joints, rows `course` tall, blocks `block` wide.
  void bricks(int x0, int y0, int x1, int y1, int course, int block) {
    fill(x0, y0, x1, y1, grey);
    for (int y = y0; y <= y1; ++y) {
      const int row = (y - y0) / course;
      if ((y - y0) % course == course - 1) {
        for (int x = x0; x <= x1; ++x) dot(x, y, white);
        continue;
      }
      const int shift = row % 2 ? block / 2 : 0;
      for (int x = x0; x <= x1; ++x)
        if ((x - x0 + shift) % block == 0) dot(x, y, white);
    }
  }
};

// The generator's own fixed sequence, so the picture comes out the same every time.
struct Sequence {
  std::uint32_t state = 20260;
  int next(int n) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(n));
  }
};

void draw_sky(Canvas& c) {
  c.fill(0, 0, width - 1, 46, cyan);
  // The far side of the arena: a ring of arches with the sky seen through them.
  const int top = 29;
  c.fill(0, top, width - 1, 45, grey);
  c.fill(0, top, width - 1, top, white);
  c.fill(0, top + 3, width - 1, top + 3, white);
  for (int x = 2; x < width; x += 16) {
    c.fill(x, top + 8, x + 9, 45, cyan);
    c.disc(x + 4, top + 9, 4, cyan);
    c.disc(x + 5, top + 9, 4, cyan);
  }
  c.fill(0, 44, width - 1, 45, grey);
}

void draw_torch(Canvas& c, int cx, int top) {
  // Flame: red tongue with a white heart, then the cup and the shaft.
  for (int y = 0; y < 14; ++y) {
    const int half = y < 3 ? y / 2 : std::min(4, 1 + y / 3);
    const int sway = y < 5 ? (y % 2) : 0;
    c.fill(cx - half + sway, top + y, cx + half + sway, top + y, red);
  }
  c.fill(cx - 1, top + 6, cx + 1, top + 12, white);
  c.dot(cx, top + 5, white);
  c.fill(cx - 5, top + 14, cx + 5, top + 15, grey);
  c.fill(cx - 4, top + 16, cx + 4, top + 16, white);
  c.fill(cx - 3, top + 17, cx + 3, top + 18, grey);
  c.fill(cx - 1, top + 19, cx + 1, top + 30, grey);
  c.fill(cx - 3, top + 26, cx + 3, top + 27, red);
}

void draw_pillar(Canvas& c, int x0, int x1) {
  c.bricks(x0, 0, x1, 181, 8, 40);
  c.fill(x0, 0, x0, 181, white);
  c.fill(x1, 0, x1, 181, white);
  c.fill(x1 - 1, 0, x1 - 1, 181, cyan);
  // Capital and base.
  c.fill(x0 - 1, 0, x1 + 1, 3, grey);
  c.fill(x0 - 1, 4, x1 + 1, 4, white);
  c.fill(x0 - 2, 174, x1 + 2, 181, grey);
  c.fill(x0 - 2, 174, x1 + 2, 174, white);
}

void draw_banner(Canvas& c) {
  const int x0 = 14, x1 = 305, y0 = 46, y1 = 93;
  c.fill(x0, y0, x1, y1, white);
  // Red hem all round, with a thin inner line.
  c.fill(x0, y0, x1, y0 + 1, red);
  c.fill(x0, y1 - 1, x1, y1, red);
  c.fill(x0, y0, x0 + 1, y1, red);
  c.fill(x1 - 1, y0, x1, y1, red);
  c.fill(x0 + 3, y1 - 2, x1 - 3, y1 - 2, cyan);
  c.fill(x1 - 3, y0 + 3, x1 - 3, y1 - 2, cyan);
  // The rod it hangs from.
  c.fill(x0 - 4, y0 - 2, x1 + 4, y0 - 1, grey);
  // Fringe: red points under the hem.
  for (int x = x0 + 2; x <= x1 - 2; x += 6) {
    c.fill(x, y1 + 1, x + 2, y1 + 1, red);
    c.dot(x + 1, y1 + 2, red);
  }
  // Crossed swords over a round shield, to the right of the lines.
  const int sx = 284, sy = 70;
  c.disc(sx, sy, 11, red);
  c.disc(sx, sy, 9, white);
  c.disc(sx, sy, 7, cyan);
  c.disc(sx, sy, 2, grey);
  c.line(sx - 13, sy - 15, sx + 12, sy + 12, grey);
  c.line(sx - 12, sy - 15, sx + 13, sy + 12, grey);
  c.line(sx + 13, sy - 15, sx - 12, sy + 12, grey);
  c.line(sx + 12, sy - 15, sx - 13, sy + 12, grey);
  c.line(sx + 7, sy + 10, sx + 12, sy + 5, red);
  c.line(sx - 7, sy + 10, sx - 12, sy + 5, red);
  c.fill(sx + 12, sy + 12, sx + 14, sy + 14, red);
  c.fill(sx - 14, sy + 12, sx - 12, sy + 14, red);
}

void draw_crowd(Canvas& c) {
  const int y0 = 95, y1 = 139;
  c.fill(0, y0, width - 1, y1, grey);
  Sequence s;
  // Tiers from the back; each row of people stands on its own step.
  for (int tier = 0; tier < 4; ++tier) {
    const int step = y0 + 6 + tier * 11;
    c.fill(0, step + 8, width - 1, step + 8, white);
    for (int x = 4 + (tier % 2) * 6; x < width; x += 12) {
      const int jitter = s.next(3) - 1;
      const int body = s.next(3) == 0 ? cyan : red;
      const int px = x + s.next(3);
      c.fill(px - 3, step + 2, px + 3, step + 7, static_cast<std::uint8_t>(body));
      c.fill(px - 2, step + 1, px + 2, step + 1, static_cast<std::uint8_t>(body));
      c.disc(px, step - 2 + jitter, 2, white);
      if (s.next(4) == 0) {  // a raised fist
        const int side = s.next(2) ? 4 : -4;
        c.line(px + side, step + 2, px + side, step - 4, static_cast<std::uint8_t>(body));
        c.dot(px + side, step - 5, white);
      }
    }
  }
  // The rim of the pit: a red rail on a stone wall.
  c.fill(0, 140, width - 1, 141, red);
  c.bricks(0, 142, width - 1, 148, 7, 20);
  c.fill(0, 149, width - 1, 149, grey);
}

void draw_sand(Canvas& c) {
  c.fill(0, 150, width - 1, 181, white);
  Sequence s{99};
  // The fighters' boxes and "<ANY KEY>" are drawn over plain sand: the grains thin
  // out towards them, so that their edges do not show.
  auto distance = [](int x, int y) {
    auto to_box = [&](int x0, int y0, int x1, int y1) {
      const int dx = std::max({x0 - x, 0, x - x1});
      const int dy = std::max({y0 - y, 0, y - y1});
      return std::max(dx, dy);
    };
    return std::min(
        {to_box(70, 150, 101, 181), to_box(210, 150, 241, 181), to_box(118, 158, 193, 169)});
  };
  auto clear_of = [&](int x, int y) { return distance(x, y) > 3 + s.next(14); };
  for (int i = 0; i < 700; ++i) {
    const int x = s.next(width), y = 151 + s.next(31);
    if (clear_of(x, y)) c.dot(x, y, grey);
  }
  // Pebbles and an abandoned sword in the sand.
  for (int i = 0; i < 14; ++i) {
    const int x = s.next(width), y = 154 + s.next(26);
    if (clear_of(x, y) && clear_of(x + 2, y + 1)) c.fill(x, y, x + 2, y + 1, grey);
  }
  c.line(16, 172, 40, 166, grey);
  c.line(16, 173, 40, 167, grey);
  c.line(37, 163, 40, 172, red);
  c.line(272, 176, 296, 170, grey);
  c.disc(290, 160, 5, grey);
  c.disc(290, 160, 3, red);
}

void draw_lintel(Canvas& c) {
  c.bricks(0, 0, width - 1, 6, 7, 32);
  c.fill(0, 7, width - 1, 7, grey);
}

void draw_parapet(Canvas& c) {
  c.bricks(0, 182, width - 1, 199, 9, 24);
  c.fill(0, 182, width - 1, 182, white);
}

// The screen memory image, up to the last byte of the last odd row.
std::vector<std::uint8_t> screen_memory(const Canvas& c) {
  namespace cga = platform::cga;
  std::vector<std::uint8_t> memory(
      static_cast<std::size_t>(cga::pixel_offset(width - 1, height - 1) + 1), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto offset = static_cast<std::size_t>(cga::pixel_offset(x, y));
      memory[offset] =
          static_cast<std::uint8_t>(memory[offset] | (c.at(x, y) << cga::pixel_shift(x)));
    }
  return memory;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.SCN\n", argv[0]);
    return 2;
  }
  Canvas c;
  draw_sky(c);
  draw_banner(c);
  draw_crowd(c);
  draw_sand(c);
  draw_parapet(c);
  draw_lintel(c);
  draw_pillar(c, 0, 9);
  draw_pillar(c, 310, 319);
  draw_torch(c, 20, 10);
  draw_torch(c, 299, 10);

  const std::vector<std::uint8_t> memory = screen_memory(c);
  const std::uint16_t count = static_cast<std::uint16_t>(memory.size());
  // Type marker, segment B800h, offset 0, byte count: each word low byte first.
  const std::uint8_t header[7] = {0xFD,
                                  0x00,
                                  0xB8,
                                  0x00,
                                  0x00,
                                  static_cast<std::uint8_t>(count & 0xFF),
                                  static_cast<std::uint8_t>(count >> 8)};
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(memory.data()),
            static_cast<std::streamsize>(memory.size()));
  return out.flush() ? 0 : 1;
}
