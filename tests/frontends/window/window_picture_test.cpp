// The window's picture of the machine's screens, its blink clock and its placement in
// the window, without opening a window.
#include <gtest/gtest.h>

#include <memory>

#include "expected_picture.hpp"
#include "frontends/window/layout.hpp"
#include "host/command_line/command_line.hpp"
#include "host/pictures/picture.hpp"

namespace {

using namespace platform;
using namespace host;
using namespace host::frontends::window;
using namespace host::picture;
using window_tests::expected_graphics_pixel;
using window_tests::expected_text_pixel;

// Checks the window's picture pixel by pixel against a reference worked out from the same machine
// state, and the blink clock, the layout and the options by plain calls. The fixture's show()
// hands the machine's mode, text and graphics to one Picture, whose answer says whether anything
// was redrawn; at() then reads single pixels with the top byte masked off. The Picture remembers
// what it drew last, so the order of the show() calls in a test matters.
std::uint32_t at(const Picture& p, int x, int y) {
  return p.pixels()[y * picture_width + x] & 0xFFFFFF;
}

// The first pixel that differs from the reference, as "x,y", or "" when none does.
template <typename Expected>
std::string first_difference(const Picture& p, Expected expected) {
  for (int y = 0; y < picture_height; ++y)
    for (int x = 0; x < picture_width; ++x)
      if (at(p, x, y) != expected(x, y)) return std::to_string(x) + "," + std::to_string(y);
  return {};
}

struct PictureTest : ::testing::Test {
  std::unique_ptr<Machine> m = std::make_unique<Machine>();
  Picture picture;
  // The two flags are the characters' and the cursor's halves, in that order; here both are shown
  // or both hidden.
  static constexpr BlinkPhase on{true, true};
  static constexpr BlinkPhase off{false, false};
  bool show(BlinkPhase phase) { return picture.update(m->mode, m->text, m->graphics, phase); }
};

TEST_F(PictureTest, TextScreenMatchesTheAdapterInBothBlinkHalves) {
  window_tests::fill_test_screen(*m);
  ASSERT_TRUE(show(on));
  EXPECT_EQ(
      first_difference(picture, [&](int x, int y) { return expected_text_pixel(*m, x, y, true); }),
      "");
  ASSERT_TRUE(show(off));
  EXPECT_EQ(
      first_difference(picture, [&](int x, int y) { return expected_text_pixel(*m, x, y, false); }),
      "");
}

TEST_F(PictureTest, HandMadeCellsShowTheirColoursAndHalves) {
  // Cells count from 1 and take 8 by 16 pixels: row 25, column 80 covers x 632-639 and y 384-399.
  // The attribute's low half is the foreground, bits 4-6 the background and bit 7 the blink: 0x1E
  // is foreground 14 on background 1.
  m->text.at(1, 1) = {0xDB, 0x06};    // full block, brown
  m->text.at(1, 2) = {0xDC, 0x1E};    // lower half block, yellow on blue
  m->text.at(25, 80) = {0xDF, 0x4F};  // upper half block, white on red
  show(on);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(at(picture, 3, y), 0xAA5500u) << y;
  EXPECT_EQ(at(picture, 12, 7), 0x0000AAu);
  EXPECT_EQ(at(picture, 12, 8), 0xFFFF55u);
  EXPECT_EQ(at(picture, 639, 384), 0xFFFFFFu);
  EXPECT_EQ(at(picture, 639, 399), 0xAA0000u);
  EXPECT_EQ(at(picture, 20, 0), 0x000000u);  // a blank in the start colours
}

TEST_F(PictureTest, BlinkBitMeansBrightBackgroundWhenBlinkIsOff) {
  m->text.at(1, 1) = {0x20, 0x90};  // blank, blinking, blue background
  // Bit 5 (0x20) of this register turns blinking on; with it clear, bit 7 of the attribute joins
  // the background number, so 0x90 gives background 9, bright blue, instead of 1.
  m->graphics.mode_control = 0x09;  // text, video on, blink off
  show(off);
  EXPECT_EQ(at(picture, 0, 0), 0x5555FFu);
}

TEST_F(PictureTest, RedrawsOnlyWhatChangedOrBlinks) {
  show(on);
  EXPECT_FALSE(show(on));
  EXPECT_FALSE(show(off)) << "nothing blinks, so the phase does not matter";
  EXPECT_FALSE(picture.blinks());
  m->text.at(3, 3) = {'A', 0x07};
  EXPECT_TRUE(show(off));
  m->text.at(3, 3).attribute = 0x87;
  EXPECT_TRUE(show(off));
  EXPECT_TRUE(picture.blinks());
  EXPECT_TRUE(show(on));
  EXPECT_FALSE(show(on));
}

TEST_F(PictureTest, TellsTheRowsItChangedAndTheNextBlinkThatShows) {
  show(on);
  EXPECT_EQ(picture.changed_first_row(), 0);
  EXPECT_EQ(picture.changed_end_row(), picture_height) << "the first picture is drawn whole";
  EXPECT_FALSE(picture.ms_to_next_blink(0).has_value());
  m->text.at(3, 3) = {'A', 0x87};  // blinking, in glyph rows 32-47
  m->text.at(5, 70) = {'B', 0x07};
  ASSERT_TRUE(show(on));
  EXPECT_EQ(picture.changed_first_row(), 32);
  EXPECT_EQ(picture.changed_end_row(), 80);
  EXPECT_FALSE(show(on));
  EXPECT_EQ(picture.changed_first_row(), picture.changed_end_row()) << "nothing changed";
  // Blinking characters alone wake at their own toggles; a cursor at every one.
  EXPECT_EQ(picture.ms_to_next_blink(0), ms_to_next_character_toggle(0));
  EXPECT_EQ(picture.ms_to_next_blink(140), ms_to_next_character_toggle(140));
  m->text.cursor_row = 25;
  m->text.cursor_col = 1;
  m->text.cursor_shown = true;
  ASSERT_TRUE(show(on));
  EXPECT_EQ(picture.changed_first_row(), 384);
  EXPECT_EQ(picture.ms_to_next_blink(140), ms_to_next_toggle(140));
  window_tests::fill_test_graphics(*m);
  ASSERT_TRUE(show(on));
  EXPECT_FALSE(picture.ms_to_next_blink(0).has_value()) << "graphics never blink";
  m->graphics.memory[0x2000 + 80] = static_cast<std::uint8_t>(~m->graphics.memory[0x2000 + 80]);
  ASSERT_TRUE(show(on));
  EXPECT_EQ(picture.changed_first_row(), 6) << "graphics row 3 (odd rows from 0x2000)";
  EXPECT_EQ(picture.changed_end_row(), 8);
}

TEST_F(PictureTest, CursorIsABlinkingUnderlineInTheCellsForeground) {
  m->text.at(5, 10) = {'_', 0x1C};  // light red on blue
  m->text.cursor_row = 5;
  m->text.cursor_col = 10;
  m->text.cursor_shown = true;
  show(on);
  const int x = 9 * 8 + 1, y = 4 * 16;
  for (int line = 12; line < 16; ++line) EXPECT_EQ(at(picture, x, y + line), 0xFF5555u) << line;
  EXPECT_EQ(at(picture, x, y + 11), expected_text_pixel(*m, x, y + 11, true));
  EXPECT_TRUE(picture.blinks());
  ASSERT_TRUE(show(off));
  // Attribute 0x1C has no blink bit, so the reference's phase makes no difference to this cell.
  EXPECT_EQ(at(picture, x, y + 12), expected_text_pixel(*m, x, y + 12, true));
  // Moving on leaves no trace; past column 80 it stays in column 80.
  m->text.cursor_col = 81;
  show(on);
  EXPECT_EQ(at(picture, 639, y + 13), 0xAAAAAAu);
  // Hiding the cursor is itself a change; comparing the whole screen also catches an underline
  // left behind in column 10 or 80.
  m->text.cursor_shown = false;
  ASSERT_TRUE(show(on));
  EXPECT_EQ(first_difference(picture,
                             [&](int px, int py) { return expected_text_pixel(*m, px, py, true); }),
            "");
}

TEST_F(PictureTest, GraphicsPixelsAreTwoByTwoBlocksInTheSelectedColours) {
  window_tests::fill_test_graphics(*m);
  ASSERT_TRUE(show(on));
  EXPECT_EQ(
      first_difference(picture, [&](int x, int y) { return expected_graphics_pixel(*m, x, y); }),
      "");
  // The title's registers: 0 white, 1 cyan, 2 red, 3 light grey; leftmost pixel high.
  m->graphics.memory[0] = 0b00011011;
  // The pixel values are 0,1,2,3 in row 0 and 3,2,1,0 in row 1, so the second row reads row0
  // backwards.
  m->graphics.memory[0x2000] = 0b11100100;  // row 1
  show(on);
  const std::uint32_t row0[] = {0xFFFFFF, 0x00AAAA, 0xAA0000, 0xAAAAAA};
  for (int p = 0; p < 4; ++p) {
    // Samples the lower right corner of each row 0 block and the upper left corner of each row 1
    // block, so a block shifted by a pixel shows.
    EXPECT_EQ(at(picture, 2 * p + 1, 1), row0[p]) << p;
    EXPECT_EQ(at(picture, 2 * p, 2), row0[3 - p]) << p;
  }
  // A palette change redraws every pixel.
  m->graphics.colour_select = 0x20;
  ASSERT_TRUE(show(on));
  EXPECT_EQ(
      first_difference(picture, [&](int x, int y) { return expected_graphics_pixel(*m, x, y); }),
      "");
  EXPECT_FALSE(show(off));
}

TEST_F(PictureTest, BackToTextDrawsTheWholeTextScreen) {
  window_tests::fill_test_graphics(*m);
  show(on);
  m->mode = ScreenMode::text;
  m->graphics.mode_control = 0x29;
  // No text cell was touched since the graphics picture, so drawing changed cells alone would
  // leave graphics on the screen.
  ASSERT_TRUE(show(on));
  EXPECT_EQ(
      first_difference(picture, [&](int x, int y) { return expected_text_pixel(*m, x, y, true); }),
      "");
}

TEST(BlinkClock, TogglesAtTheAdaptersRate) {
  // Characters: 16 frames on, 16 off at 60 Hz (266.7 ms); the cursor twice as fast.
  struct Case {
    std::uint64_t ms;
    bool characters, cursor;
  };
  // Half a character period is 16/60 s = 266.7 ms and half a cursor period 133.3 ms, so the whole
  // milliseconds on either side of a toggle are tried. 400 ms is exactly the third cursor toggle
  // and already counts as the new half.
  for (const Case c : {Case{0, true, true},
                       {133, true, true},
                       {134, true, false},
                       {266, true, false},
                       {267, false, true},
                       {400, false, false},
                       {534, true, true}}) {
    EXPECT_EQ(blink_phase(c.ms), (BlinkPhase{c.characters, c.cursor})) << c.ms;
  }
  // Waits round up, so waking after one lands past the toggle: 133.3 becomes 134, and from 134 the
  // toggle at 266.7 is 133 ms away.
  EXPECT_EQ(ms_to_next_toggle(0), 134u);
  EXPECT_EQ(ms_to_next_toggle(133), 1u);
  EXPECT_EQ(ms_to_next_toggle(134), 133u);
  // The terminal, whose cursor blinks by itself, wakes for the characters alone.
  EXPECT_EQ(ms_to_next_character_toggle(0), 267u);
  EXPECT_EQ(ms_to_next_character_toggle(266), 1u);
  EXPECT_EQ(ms_to_next_character_toggle(267), 267u);
}

TEST(Layout, FillsTheOutputOrTakesWholeSteps) {
  struct Case {
    int w, h;
    bool aspect, integer;
    PictureRect r;
  };
  // Free scaling keeps the shape: 1000 wide gives 1000 * 400 / 640 = 625 high, with (900 - 625) /
  // 2 = 137 above after rounding down. With whole steps the smaller count wins: 1366x768 holds two
  // across but one down. With aspect the base is 640x480 in place of 640x400.
  for (const Case c : {Case{640, 400, false, false, {0, 0, 640, 400}},
                       {1280, 800, false, false, {0, 0, 1280, 800}},
                       {1000, 900, false, false, {0, 137, 1000, 625}},    // the width decides
                       {1366, 768, false, false, {69, 0, 1228, 768}},     // the height decides
                       {1366, 768, false, true, {363, 184, 640, 400}},    // one whole step, centred
                       {1920, 1080, false, true, {320, 140, 1280, 800}},  // two steps
                       {320, 400, false, true, {0, 100, 320, 200}},       // below one step: fit
                       {1280, 960, true, false, {0, 0, 1280, 960}},
                       {1920, 1080, true, false, {240, 0, 1440, 1080}},
                       {1920, 1080, true, true, {320, 60, 1280, 960}},
                       {800, 1000, true, false, {0, 200, 800, 600}}}) {
    EXPECT_EQ(fit_picture(c.w, c.h, c.aspect, c.integer), c.r)
        << c.w << "x" << c.h << " aspect " << c.aspect << " integer " << c.integer;
  }
  EXPECT_EQ(window_size(2, false), (PictureRect{0, 0, 1280, 800}));
  EXPECT_EQ(window_size(1, true), (PictureRect{0, 0, 640, 480}));
}

TEST(WindowOptions, ReachTheWindowCheckedByTheOptionParser) {
  const Options o =
      parse_options({"--scale=3", "--aspect", "--fullscreen", "--scaling=integer", "zoom"});
  const WindowSettings s = window_settings(o.frontend_options);
  EXPECT_EQ(s.scale, 3);
  EXPECT_TRUE(s.aspect && s.fullscreen && s.integer);
  EXPECT_FALSE(window_settings(parse_options({"--scaling=sharp"}).frontend_options).integer);
  EXPECT_EQ(o.command_line, "zoom");
  EXPECT_EQ(window_settings(host::OptionValues{}).scale, 0) << "no --scale: as large as fits";
  // A number out of range, no number, a missing value, a value given to a flag, an unknown word:
  // each is tried alone, so one bad option has to be enough to throw.
  for (const char* bad :
       {"--scale=0", "--scale=17", "--scale=x", "--scale", "--aspect=1", "--fullscreen=no",
        "--window=yes", "--scaling", "--scaling=smooth", "--scaling=2"})
    EXPECT_THROW(parse_options({bad}), OptionsError) << bad;
  EXPECT_EQ(parse_options({"--frontend=headless", "--window"}).frontend, "window")
      << "the last front end named wins";
  const std::string usage = host::usage_text();
  // Going through the option table itself makes a new entry that the usage text does not name fail
  // here.
  for (const host::OptionSpec& spec : host::frontends::window::window_options)
    EXPECT_NE(usage.find(std::string(spec.name)), std::string::npos) << spec.name << "\n" << usage;
}

}  // namespace
