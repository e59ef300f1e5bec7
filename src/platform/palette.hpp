// What the colour numbers look like on the adapter's RGB monitor: the 16 text colours
// (colour 6 brown) and the four pixel values of 320x200 mode, as the two registers
// select them.
#pragma once

#include <array>
#include <cstdint>

#include "platform/screen.hpp"

namespace platform {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// Colours 0-15: each channel 0xAA for its bit plus 0x55 for intensity, except brown,
// whose green is halved.
constexpr std::array<Rgb, 16> cga_colours{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// Colour 0-15 (higher bits ignored).
constexpr Rgb text_rgb(int colour) { return cga_colours[static_cast<std::size_t>(colour & 15)]; }

// The adapter colour numbers (0-15) that pixel values 0-3 show, from the mode-control
// register (colour burst off) and the colour-select one (background, bright, palette).
std::array<int, 4> graphics_palette(const GraphicsScreen& g);

}  // namespace platform
