// The graphics screen: the interleaved memory, pixels, ports and colours, printing in
// graphics mode, and the PNG dump.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/pictures/screen_image.hpp"
#include "platform/font8x8.hpp"
#include "platform/graphics.hpp"
#include "platform/palette.hpp"
#include "support/error_number.hpp"
#include "support/harness.hpp"

using namespace platform;
using namespace host;
using testing_support::error_of;
using testing_support::ScriptedMachine;

TEST(GraphicsScreen, PixelsLieInInterleavedRowsFourToAByte) {
  struct Case {
    int x, y, offset, shift;
  };
  const Case cases[] = {
      {0, 0, 0x0000, 6}, {1, 0, 0x0000, 4},     {3, 0, 0x0000, 0},
      {4, 0, 0x0001, 6}, {0, 1, 0x2000, 6},     {0, 2, 0x0050, 6},
      {5, 3, 0x2051, 4}, {319, 198, 0x1F3F, 0}, {319, 199, 0x3F3F, 0},
  };
  for (const Case& c : cases) {
    Machine m;
    screen_graphics(m);
    pset(m, c.x, c.y, 2);
    EXPECT_EQ(peek(m, c.offset), 2 << c.shift) << c.x << "," << c.y;
    int set = 0;
    for (std::size_t i = 0; i < GraphicsScreen::memory_size; ++i) set += m.graphics.memory[i] != 0;
    EXPECT_EQ(set, 1);
    poke(m, c.offset, static_cast<std::uint8_t>(3 << c.shift));
    EXPECT_EQ(point(m, c.x, c.y), 3);
  }
}

TEST(GraphicsScreen, PointAndPsetAtTheEdgesAndAboveThree) {
  Machine m;
  screen_graphics(m);
  for (auto [x, y] : {std::pair{-1, 0}, {320, 0}, {0, -1}, {0, 200}}) {
    EXPECT_EQ(point(m, x, y), -1);
    pset(m, x, y, 3);  // ignored
  }
  for (std::uint8_t byte : m.graphics.memory) ASSERT_EQ(byte, 0);
  pset(m, 10, 10, 5);
  EXPECT_EQ(point(m, 10, 10), 3);
  pset(m, 10, 10, 255);
  EXPECT_EQ(point(m, 10, 10), 3);
  pset(m, 10, 10, 1);
  EXPECT_EQ(point(m, 10, 10), 1);
}

TEST(GraphicsScreen, PixelsInTextModeAreError5) {
  Machine m;
  EXPECT_EQ(error_of([&] { point(m, 0, 0); }), error::illegal_function_call);
  EXPECT_EQ(error_of([&] { point(m, -5, 500); }), error::illegal_function_call);
  EXPECT_EQ(error_of([&] { pset(m, 0, 0, 1); }), error::illegal_function_call);
}

TEST(GraphicsScreen, ModeSwitchesClearAndThePortsPickTheColours) {
  Machine m;
  screen_graphics(m);
  pset(m, 5, 5, 3);
  screen_graphics(m);
  EXPECT_EQ(point(m, 5, 5), 0);
  out_port(m, 0x3D8, 0x0E);
  out_port(m, 0x3D9, 0x2F);
  EXPECT_EQ(m.graphics.mode_control, 0x0E);
  EXPECT_EQ(m.graphics.colour_select, 0x2F);
  EXPECT_EQ(graphics_palette(m.graphics), (std::array<int, 4>{15, 3, 4, 7}));
  screen_text(m);
  EXPECT_EQ(m.mode, ScreenMode::text);
  EXPECT_EQ(m.text.at(1, 1).glyph, 0x20);
}

// Every way of writing the graphics screen marks it, so that a keeper under an unchanged
// picture finds nothing written (rows_written says every row there).
TEST(GraphicsScreen, EveryWriterMarksTheGraphicsAndNothingElseDoes) {
  const int keeper = 0;
  struct Case {
    const char* what;
    void (*write)(Machine&);
    std::uint32_t marks;
  };
  const Case cases[] = {
      {"pset", [](Machine& m) { pset(m, 10, 10, 2); }, RowMarks::graphics},
      {"poke", [](Machine& m) { poke(m, 0x2000, 7); }, RowMarks::graphics},
      {"a port", [](Machine& m) { out_port(m, 0x3D9, 0x2F); }, RowMarks::graphics},
      {"a character", [](Machine& m) { print_at(m, 4, 4, "A"); }, RowMarks::graphics},
      {"a scroll", [](Machine& m) { locate(m, 25, 1), print_line(m, "x"); }, RowMarks::graphics},
      {"cls", [](Machine& m) { cls(m); }, RowMarks::graphics},
      {"screen_graphics", [](Machine& m) { screen_graphics(m); }, RowMarks::everything},
      {"screen_text", [](Machine& m) { screen_text(m); }, RowMarks::everything},
      {"peek, point and locate", [](Machine& m) { peek(m, 0), point(m, 1, 1), locate(m, 3, 3); },
       0},
  };
  for (const Case& c : cases) {
    Machine m;
    screen_graphics(m);
    for (int set = 0; set < RowMarks::sets; ++set) {
      EXPECT_EQ(screen_written(m, set, &keeper), RowMarks::everything) << c.what;
      keep_rows(m, set, &keeper);
      EXPECT_EQ(screen_written(m, set, &keeper), 0u) << c.what;
    }
    c.write(m);
    for (int set = 0; set < RowMarks::sets; ++set)
      EXPECT_EQ(screen_written(m, set, &keeper), c.marks) << c.what << ", set " << set;
    if (m.mode == ScreenMode::graphics) {
      EXPECT_EQ(rows_written(m, 0, &keeper), RowMarks::all) << c.what;
    }
  }
  // In text mode rows_written never says the graphics, whatever was poked.
  Machine m;
  keep_rows(m, 0, &keeper);
  poke(m, 5, 1);
  EXPECT_EQ(rows_written(m, 0, &keeper), 0u);
  EXPECT_EQ(screen_written(m, 0, &keeper), RowMarks::graphics);
}

TEST(GraphicsScreen, TheRegistersChooseThePaletteAndTheTextColoursAreTheMonitors) {
  struct Case {
    std::uint8_t mode_control, colour_select;
    std::array<int, 4> colours;
  } cases[] = {
      {0x2A, 0x30, {0, 11, 13, 15}},  // as the mode switch leaves it: bright palette 1
      {0x2A, 0x00, {0, 2, 4, 6}},     // palette 0, dim
      {0x2A, 0x11, {1, 10, 12, 14}},  // palette 0, bright, on blue
      {0x0E, 0x2F, {15, 3, 4, 7}},    // colour burst off: the title's
      {0x0E, 0x1F, {15, 11, 12, 15}},
  };
  for (const Case& c : cases) {
    GraphicsScreen g;
    g.mode_control = c.mode_control;
    g.colour_select = c.colour_select;
    EXPECT_EQ(graphics_palette(g), c.colours) << int{c.mode_control} << " " << int{c.colour_select};
  }
  // Each channel 0xAA for its bit and 0x55 for intensity; brown's green is halved.
  for (int colour = 0; colour < 16; ++colour) {
    auto channel = [&](int bit) { return ((colour & bit) ? 0xAA : 0) + ((colour & 8) ? 0x55 : 0); };
    const Rgb want = colour == 6 ? Rgb{0xAA, 0x55, 0x00}
                                 : Rgb{static_cast<std::uint8_t>(channel(4)),
                                       static_cast<std::uint8_t>(channel(2)),
                                       static_cast<std::uint8_t>(channel(1))};
    EXPECT_EQ(text_rgb(colour), want) << colour;
    EXPECT_EQ(text_rgb(colour + 16), want) << colour;  // the blink bit is not a colour
  }
}

TEST(GraphicsScreen, PrintingDrawsTheFontIntoTheCharacterCells) {
  ScriptedMachine s;
  Machine& m = s.m();
  screen_graphics(m);
  for (int x = 0; x < 320; ++x) pset(m, x, 9, 2);  // a picture under the second row
  color(m, 15, 0);
  locate(m, 2, 3);
  print(m, "A");
  EXPECT_EQ(m.graphics.text[40 + 2], 'A');
  const std::uint8_t* bits = font8x8_glyph('A');
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(point(m, 16 + x, 8 + y), (bits[y] & (0x80 >> x)) ? 3 : 0) << x << "," << y;
  EXPECT_EQ(point(m, 15, 9), 2);  // beside the cell the picture stays
  EXPECT_EQ(point(m, 24, 9), 2);
}

TEST(ScreenPicture, PngDumpsOfBothModes) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("ironpit-" + std::to_string(::getpid()) + "-dump.PNG");
  auto png_size = [&] {
    std::ifstream in(path, std::ios::binary);
    std::string head(24, '\0');
    in.read(head.data(), 24);
    EXPECT_EQ(head.substr(0, 8), "\x89PNG\r\n\x1A\n");
    auto word = [&](int at) {
      int v = 0;
      for (int i = 0; i < 4; ++i)
        v = v << 8 | static_cast<unsigned char>(head[static_cast<std::size_t>(at + i)]);
      return v;
    };
    return std::pair{word(16), word(20)};
  };
  Machine m;
  color(m, 14, 1);
  cls(m);
  print(m, "\xDB");  // a full block: all foreground
  const ScreenImage text = screen_image(m.mode, m.text, m.graphics);
  EXPECT_EQ(text.at(0, 0), text_rgb(14));
  EXPECT_EQ(text.at(8, 15), text_rgb(1));
  if (can_write_png()) {  // else the command line refuses a PNG dump (see the options tests)
    ASSERT_TRUE(write_screen_dump(m, path.string()));
    EXPECT_EQ(png_size(), (std::pair{640, 400}));
  }

  screen_graphics(m);
  out_port(m, 0x3D8, 0x0E);
  out_port(m, 0x3D9, 0x2F);
  pset(m, 319, 199, 2);
  const ScreenImage picture = screen_image(m.mode, m.text, m.graphics);
  EXPECT_EQ(picture.at(0, 0), (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(picture.at(319, 199), (Rgb{0xAA, 0x00, 0x00}));
  if (can_write_png()) {
    ASSERT_TRUE(write_screen_dump(m, path.string()));
    EXPECT_EQ(png_size(), (std::pair{320, 200}));
  }
  std::filesystem::remove(path);
}

// A dump is the window's frame in which everything blinking is visible: attribute bit 7
// blinks only while the mode-control register's blink-enable bit is set, else it means a
// bright background; a cursor being typed at is the adapter's underline.
TEST(ScreenPicture, PngDumpsShowBlinkBitAndCursorAsTheAdapterDoes) {
  struct Case {
    const char* what;
    std::uint8_t mode_control;
    bool cursor;
    Rgb top, underline;  // cell (1, 1)'s first pixel row and its last
  };
  const Rgb blue = text_rgb(1), light_blue = text_rgb(9), light_red = text_rgb(12);
  for (const Case c : {Case{"blink on", 0x29, false, blue, blue},
                       {"blink off: bright background", 0x09, false, light_blue, light_blue},
                       {"cursor in the cell's foreground", 0x29, true, blue, light_red},
                       {"cursor over a bright background", 0x09, true, light_blue, light_red}}) {
    Machine m;
    m.graphics.mode_control = c.mode_control;
    m.text.at(1, 1) = {0x20, 0x9C};  // a blank, blinking, light red on blue
    m.text.at(1, 2) = {0xDB, 0x8E};  // a full block, blinking yellow
    m.text.cursor_shown = c.cursor;
    const ScreenImage image = screen_image(m.mode, m.text, m.graphics);
    EXPECT_EQ(image.at(3, 0), c.top) << c.what;
    EXPECT_EQ(image.at(3, 15), c.underline) << c.what;
    EXPECT_EQ(image.at(3, 11), c.top) << c.what << ": above the underline";
    EXPECT_EQ(image.at(12, 5), text_rgb(14)) << c.what << ": the blinking glyph is visible";
  }
}
