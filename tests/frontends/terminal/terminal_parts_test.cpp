// The terminal front end's pure parts: key translation, colour tiers, ASCII
// stand-ins and the half-block picture.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <gtest/gtest.h>

#include <set>

#include "frontends/terminal/colours.hpp"
#include "frontends/terminal/glyphs.hpp"
#include "frontends/terminal/keys.hpp"
#include "frontends/terminal/picture.hpp"
#include "platform/graphics.hpp"

namespace {

using namespace host::frontends::terminal;

// Two characters: a zero byte, then the scan code, so ext(72) is "\0H". The initializer list is
// needed because a string built from a C literal would stop at the zero.
std::string ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

TEST(TerminalKeys, TranslateToThePcsKeys) {
  struct Case {
    int status;
    unsigned ch;
    InputKind kind;
    std::string key;
  };
  // The status decides how ch is read: with OK it is a character, with KEY_CODE_YES a curses key
  // number. Expected keys are code page 437 bytes, so é arrives as E9 and must leave as 82. Enter
  // and Backspace each reach the program in several forms that must end as one key.
  const Case cases[] = {
      {OK, 'a', InputKind::key, "a"},
      {OK, '\r', InputKind::key, "\r"},
      {OK, '\n', InputKind::key, "\r"},
      {OK, 27, InputKind::key, "\x1b"},
      {OK, 127, InputKind::key, "\b"},
      {OK, 8, InputKind::key, "\b"},
      {OK, 3, InputKind::interrupt, ""},
      {OK, 0, InputKind::none, ""},
      {OK, 0xE9, InputKind::key, "\x82"},  // é
      {OK, 0xFC, InputKind::key, "\x81"},  // ü
      {OK, 0xDF, InputKind::key, "\xE1"},  // ß
      {OK, 0x263A, InputKind::none, ""},   // no key types a glyph of codes 1-31
      {OK, 0x4E2D, InputKind::none, ""},   // not in code page 437
      {KEY_CODE_YES, KEY_UP, InputKind::key, ext(72)},
      {KEY_CODE_YES, KEY_LEFT, InputKind::key, ext(75)},
      {KEY_CODE_YES, KEY_DC, InputKind::key, ext(83)},
      {KEY_CODE_YES, static_cast<unsigned>(KEY_F(1)), InputKind::key, ext(59)},
      {KEY_CODE_YES, static_cast<unsigned>(KEY_F(10)), InputKind::key, ext(68)},
      {KEY_CODE_YES, static_cast<unsigned>(KEY_F(12)), InputKind::key, ext(134)},
      {KEY_CODE_YES, KEY_BACKSPACE, InputKind::key, "\b"},
      {KEY_CODE_YES, KEY_ENTER, InputKind::key, "\r"},
      {KEY_CODE_YES, KEY_A1, InputKind::key, "7"},
      {KEY_CODE_YES, KEY_C1, InputKind::key, "1"},
      {KEY_CODE_YES, keypad_code + '8', InputKind::key, "8"},
      {KEY_CODE_YES, KEY_RESIZE, InputKind::resize, ""},
      {KEY_CODE_YES, KEY_MOUSE, InputKind::none, ""},
  };
  for (const Case& c : cases) {
    const TerminalInput in = translate_key(c.status, c.ch);
    EXPECT_EQ(in.kind, c.kind) << "key " << c.ch;
    EXPECT_EQ(in.key, c.key) << "key " << c.ch;
  }
}

TEST(TerminalColours, TiersAndTheirColourNumbers) {
  // The arguments after the flag are the colours and the pairs on offer. A false flag gives no
  // colour at all, whatever the counts say.
  EXPECT_EQ(choose_tier(true, 1L << 24, 65536), ColourTier::direct);
  EXPECT_EQ(choose_tier(true, 256, 65536), ColourTier::palette256);
  EXPECT_EQ(choose_tier(true, 16, 256), ColourTier::standard16);
  EXPECT_EQ(choose_tier(true, 8, 64), ColourTier::standard8);
  EXPECT_EQ(choose_tier(false, 8, 64), ColourTier::none);

  const ColourScheme direct = make_scheme(ColourTier::direct, 65536);
  EXPECT_EQ(direct.terminal_colour(6), 0xAA5500);  // brown, not dark yellow
  EXPECT_EQ(direct.terminal_colour(9), 0x5555FF);
  // Greys start at 232 and rise by ten from 8, so 240 is 8 + 8 * 10 = 88, hex 58. Black and white
  // come from the colour cube, 16 and 231. None of these is below 16, where a terminal's theme may
  // change the colours.
  const ColourScheme p256 = make_scheme(ColourTier::palette256, 65536);
  EXPECT_EQ(p256.terminal_colour(8), 240);  // 55 55 55 is nearest grey 58 58 58
  EXPECT_EQ(p256.terminal_colour(7), 248);  // AA AA AA: grey A8 A8 A8
  EXPECT_EQ(p256.terminal_colour(15), 231);
  EXPECT_EQ(p256.terminal_colour(0), 16);
  // The PC counts blue as 1 and red as 4, the terminal the other way round; the bright bit stays,
  // so 12 (8 + 4) becomes 9 (8 + 1). All 16 by 16 combinations numbered from 1 would need pair
  // 256, but 256 pairs end at 255.
  const ColourScheme s16 = make_scheme(ColourTier::standard16, 256);
  EXPECT_EQ(s16.terminal_colour(1), 4);  // blue: red and blue change places
  EXPECT_EQ(s16.terminal_colour(12), 9);
  EXPECT_EQ(s16.bg_count, 8);  // 256 pairs: no room for bright backgrounds
  EXPECT_FALSE(s16.bold_for(12));
}

TEST(TerminalColours, PairsFitWhatTheTerminalHas) {
  const ColourScheme big = make_scheme(ColourTier::palette256, 65536);
  // Numbering starts at 1 because curses keeps pair 0 for the terminal's default colours.
  EXPECT_EQ(big.pair_of(0, 0), 1);
  EXPECT_EQ(big.pair_of(15, 15), 256);
  const ColourScheme eight = make_scheme(ColourTier::standard8, 64);
  EXPECT_EQ(eight.fg_count, 8);
  EXPECT_EQ(eight.bg_count, 8);
  // 64 different numbers with 63 as the highest show that no two combinations share a pair. Only
  // 63 pairs can be defined beside pair 0, so one combination has to do without.
  std::set<int> pairs;
  for (int fg = 0; fg < 8; ++fg)
    for (int bg = 0; bg < 8; ++bg) pairs.insert(eight.pair_of(fg, bg));
  EXPECT_EQ(pairs.size(), 64u);
  EXPECT_EQ(*pairs.rbegin(), 63);
  EXPECT_EQ(eight.pair_of(6, 6), 0);  // brown on brown: no pair, drawn specially
  EXPECT_EQ(eight.pair_of(12, 1), eight.pair_of(4, 1));
  EXPECT_TRUE(eight.bold_for(12));
  EXPECT_FALSE(eight.bold_for(4));
}

TEST(TerminalGlyphs, EveryCodeHasAPrintableStandIn) {
  for (int code = 0; code < 256; ++code) {
    const char c = ascii_standin(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(c >= 32 && c < 127) << code;
    if (code >= 32 && code < 127) {
      EXPECT_EQ(c, code);
    }
  }
  EXPECT_EQ(ascii_standin(0xE1), 'B');  // ß
  EXPECT_EQ(ascii_standin(0xC4), '-');  // ─
  EXPECT_EQ(ascii_standin(0xB3), '|');  // │
}

// A text line shows two pixel rows, so 320x100 cells hold the whole 320x200 screen and larger
// terminals gain nothing. Below that the width is 3.2 times the height: 40 lines allow 128
// columns, and 100 columns allow 31.25 lines, cut to 31.
TEST(TerminalPicture, SizeKeepsTheScreensShape) {
  EXPECT_EQ(picture_size(80, 25), (PictureSize{80, 25}));
  EXPECT_EQ(picture_size(320, 100), (PictureSize{320, 100}));
  EXPECT_EQ(picture_size(400, 120), (PictureSize{320, 100}));
  EXPECT_EQ(picture_size(200, 40), (PictureSize{128, 40}));
  EXPECT_EQ(picture_size(100, 60), (PictureSize{100, 31}));
}

TEST(TerminalPicture, FullDetailShowsEveryPixelAndSmallerOnesKeepThinLines) {
  platform::Machine m;
  platform::screen_graphics(m);
  platform::pset(m, 5, 0, 2);
  platform::pset(m, 6, 1, 3);
  for (int x = 0; x < 320; ++x) platform::pset(m, x, 101, 1);  // a one-pixel line
  std::vector<std::uint8_t> v;
  // Samples are stored row by row, two rows to a text line, so pixel (x, y) is at y * 320 + x.
  sample_picture(m.graphics, {320, 100}, v);
  ASSERT_EQ(v.size(), 320u * 200u);
  EXPECT_EQ(v[5], 2);
  EXPECT_EQ(v[320 + 6], 3);
  EXPECT_EQ(v[320 + 5], 0);
  EXPECT_EQ(v[101 * 320 + 17], 1);

  // Pixel (5, 0) falls in sample (2, 0) with three black neighbours. The line at y = 101 falls in
  // sample row 50, which covers pixel rows 100 and 101; row 51 covers 102 and 103 and stays black.
  sample_picture(m.graphics, {160, 50}, v);  // 2x2 pixels a line and column
  EXPECT_EQ(v[2], 0);                        // a lone pixel gives way to three others
  EXPECT_EQ(v[50 * 160 + 9], 1);             // two of four: the tie goes to the line
  EXPECT_EQ(v[51 * 160 + 9], 0);
}

}  // namespace
