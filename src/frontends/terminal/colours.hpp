// Terminal colour tiers: how the adapter's 16 colours reach a terminal, from its exact
// RGB values on direct-colour terminals down to 8 colours with bold. Never touches the
// terminal's own palette.
#pragma once

#include <cstdint>

namespace host::frontends::terminal {

enum class ColourTier { direct, palette256, standard16, standard8, none };

// colours, pairs: what the terminal description offers (COLORS, COLOR_PAIRS).
ColourTier choose_tier(bool has_colour, long colours, long pairs);

// The nearest entry of the 256-colour palette's fixed part (16-255) to an RGB value.
int nearest_256(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// How one tier shows a foreground/background pair of adapter colours (0-15 each).
struct ColourScheme {
  ColourTier tier = ColourTier::none;
  int fg_count = 16;                 // distinct foregrounds the pairs hold (8: brightness by bold)
  int bg_count = 16;                 // distinct backgrounds (8: bright backgrounds shown dark)
  int first_pair = 1;                // 0: the terminal has one pair too few (see pair_of)
  static constexpr int lost_fg = 6;  // brown

  // The terminal's colour number for an adapter colour (the full one, 0-15).
  int terminal_colour(int adapter_colour) const;
  int pair_count() const { return fg_count * bg_count; }
  // The pair number for a colour pair, or 0 when the tier has no pair for it: none
  // at all, or brown on brown where the terminal has one pair too few.
  int pair_of(int fg, int bg) const;
  bool bold_for(int fg) const { return fg_count == 8 && (fg & 8) != 0; }
};

// The scheme for a tier, fitted into the pairs the terminal has.
ColourScheme make_scheme(ColourTier tier, long pairs);

}  // namespace host::frontends::terminal
