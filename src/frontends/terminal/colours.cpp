// Terminal colour tiers and the colour pairs each one uses.
#include "frontends/terminal/colours.hpp"

#include "platform/palette.hpp"

namespace host::frontends::terminal {

using namespace platform;
namespace {

constexpr long direct_colours = 1L << 24;

// Adapter colours run I-R-G-B, ANSI ones I-B-G-R: swap red and blue.
int ansi_of(int adapter_colour) {
  const int c = adapter_colour & 15;
  return (c & 8) | ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
}

int square(int v) { return v * v; }

}  // namespace

ColourTier choose_tier(bool has_colour, long colours, long pairs) {
  if (!has_colour || colours < 8 || pairs < 64) return ColourTier::none;
  if (colours >= direct_colours) return ColourTier::direct;
  if (colours >= 256) return ColourTier::palette256;
  if (colours >= 16) return ColourTier::standard16;
  return ColourTier::standard8;
}

int nearest_256(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto level = [](int i) { return i == 0 ? 0 : 55 + 40 * i; };  // the 6x6x6 cube
  int best = 16;
  int best_distance = 1 << 30;
  for (int i = 16; i < 256; ++i) {
    int cr, cg, cb;
    if (i < 232) {
      cr = level((i - 16) / 36);
      cg = level((i - 16) / 6 % 6);
      cb = level((i - 16) % 6);
    } else {
      cr = cg = cb = 8 + 10 * (i - 232);
    }
    const int d = square(cr - r) + square(cg - g) + square(cb - b);
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

int ColourScheme::terminal_colour(int adapter_colour) const {
  const Rgb rgb = text_rgb(adapter_colour);
  switch (tier) {
    case ColourTier::direct: return (rgb.r << 16) | (rgb.g << 8) | rgb.b;
    case ColourTier::palette256: return nearest_256(rgb.r, rgb.g, rgb.b);
    case ColourTier::standard16: return ansi_of(adapter_colour);
    case ColourTier::standard8:
    case ColourTier::none: break;
  }
  return ansi_of(adapter_colour) & 7;
}

int ColourScheme::pair_of(int fg, int bg) const {
  if (tier == ColourTier::none) return 0;
  const int index = (fg & (fg_count - 1)) * bg_count + (bg & (bg_count - 1));
  if (first_pair == 1) return index + 1;
  // One pair short: brown on brown, which shows only the background, goes without.
  const int lost = lost_fg * bg_count + lost_fg;
  return (index - lost + pair_count()) % pair_count();
}

ColourScheme make_scheme(ColourTier tier, long pairs) {
  ColourScheme s;
  s.tier = tier;
  if (tier == ColourTier::none) return s;
  if (tier == ColourTier::standard8) s.fg_count = 8;
  // Pair 0 is the terminal's default colours, so ours start at 1 where they fit.
  auto fits = [&] { return s.first_pair + s.pair_count() <= pairs; };
  if (!fits()) s.bg_count = 8;
  if (!fits()) s.fg_count = 8;
  if (!fits()) s.first_pair = 0;  // 64 pairs: one colour pair does without
  return s;
}

}  // namespace host::frontends::terminal
