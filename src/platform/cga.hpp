// The colour graphics adapter's fixed layout: where a pixel of the 320x200 screen sits
// in its memory, and the two registers with their bits. Header only, so tools use it too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::cga {

constexpr int width = 320;
constexpr int height = 200;
constexpr std::size_t memory_size = 0x4000;
constexpr int bytes_per_row = width / 4;  // four pixels a byte, the leftmost in the high bits
constexpr int odd_rows = 0x2000;          // even pixel rows from offset 0, odd ones from here

// Byte offset of the start of pixel row y, and of pixel (x, y), inside the screen.
constexpr int row_offset(int y) { return odd_rows * (y & 1) + bytes_per_row * (y >> 1); }
constexpr int pixel_offset(int x, int y) { return row_offset(y) + (x >> 2); }
// Where pixel x's two bits sit in its byte.
constexpr int pixel_shift(int x) { return 6 - 2 * (x & 3); }
constexpr int pixel_in_byte(std::uint8_t byte, int x) { return (byte >> pixel_shift(x)) & 3; }

// The registers' ports.
constexpr int mode_control_port = 0x3D8;
constexpr int colour_select_port = 0x3D9;

// Bits of the mode-control register.
namespace mode_bit {
constexpr std::uint8_t text_80 = 0x01;           // 80 columns (else 40)
constexpr std::uint8_t graphics = 0x02;          // 320x200 (else text)
constexpr std::uint8_t colour_burst_off = 0x04;  // the third palette: cyan, red, light grey
constexpr std::uint8_t video_on = 0x08;
constexpr std::uint8_t blink = 0x20;  // attribute bit 7 blinks (else a bright background)
}  // namespace mode_bit

// Bits of the colour-select register: the background in bits 0-3, then these.
namespace select_bit {
constexpr std::uint8_t background = 0x0F;
constexpr std::uint8_t bright = 0x10;     // the pixel colours' intense versions
constexpr std::uint8_t palette_1 = 0x20;  // cyan, magenta, white (else green, red, brown)
}  // namespace select_bit

// What the BIOS writes to the registers when it sets 80x25 colour text and 320x200.
constexpr std::uint8_t text_mode_control = mode_bit::text_80 | mode_bit::video_on | mode_bit::blink;
constexpr std::uint8_t graphics_mode_control =
    mode_bit::graphics | mode_bit::video_on | mode_bit::blink;
constexpr std::uint8_t mode_colour_select = select_bit::bright | select_bit::palette_1;

}  // namespace platform::cga
