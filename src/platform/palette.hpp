// What the colour numbers look like on the adapter's RGB monitor: the 16 text colours
// (colour 6 brown) and the four pixel values of 320x200 mode, as the two registers
// select them.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.hpp"

namespace platform {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// Colour 0-15: each channel 0xAA * bit + 0x55 * intensity, except brown for 6.
Rgb text_rgb(int colour);

// The adapter colour numbers (0-15) that pixel values 0-3 show, from ports 3D8h
// (bit 2: colour burst off) and 3D9h (bits 0-3 background, bit 4 bright, bit 5 palette).
std::array<int, 4> graphics_palette(const GraphicsScreen& g);

}  // namespace platform
