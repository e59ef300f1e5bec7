// The lettering library: loading fonts and patterns, the cell rule, the x advance of the
// string routines and the pattern rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "lettering/font_files.hpp"
#include "lettering/font_lettering.hpp"
#include "lettering/pattern_lettering.hpp"
#include "platform/errors.hpp"
#include "platform/graphics.hpp"
#include "support/error_number.hpp"

using namespace lettering;
using platform::Machine;
using testing_support::error_of;
namespace fs = std::filesystem;

namespace {

// Row k of glyph g in the test font: its own mark, so every stored row can be checked.
std::string font_row(int g, int k) { return "g" + std::to_string(g) + "r" + std::to_string(k); }

// The first `fields` fields of a font (or pattern) file, one per CRLF line.
std::string numbered_file(int fields, int per_entry) {
  std::string text;
  for (int i = 0; i < fields; ++i) text += font_row(i / per_entry + 1, i % per_entry + 1) + "\r\n";
  return text;
}

class Loading : public ::testing::Test {
 protected:
  fs::path dir =
      fs::temp_directory_path() / ("ironpit-lettering-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  Machine m;
  FontTable font{5, 59, 8};
  PatternTable patterns{5, 26, 15};

  void SetUp() override {
    fs::create_directories(dir);
    m.data_dirs = {dir.string()};
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  const std::string& row(int slot, int g, int k) const {
    return font.strings[font.position(slot, g, k)];
  }
};

// A font of 59 glyphs of 8 x 8 cells, glyph rows given by the caller.
FontTable font_of(const std::function<std::string(int glyph, int row)>& row) {
  FontTable t(1, 59, 8);
  for (int g = 1; g <= 59; ++g)
    for (int k = 1; k <= 8; ++k) t.strings[t.position(1, g, k)] = row(g, k);
  return t;
}

Machine graphics_machine() {
  Machine m;
  platform::screen_graphics(m);
  return m;
}

}  // namespace

TEST(Tables, TheSlotVariesFastestThenTheEntryThenTheRow) {
  const FontTable font(1, 59, 8);
  EXPECT_EQ(font.slots, 2);
  EXPECT_EQ(font.entries, 60);
  EXPECT_EQ(font.rows, 9);
  EXPECT_EQ(font.strings.size(), 2u * 60u * 9u);
  EXPECT_EQ(font.position(1, 0, 0), 1u);
  EXPECT_EQ(font.position(0, 1, 0), 2u);
  EXPECT_EQ(font.position(0, 0, 1), 120u);
  EXPECT_EQ(font.position(1, 34, 8), 1u + 2u * (34u + 60u * 8u));
  const PatternTable patterns(1, 26, 15);
  EXPECT_EQ(patterns.strings.size(), 2u * 27u * 16u);
  EXPECT_EQ(patterns.position(1, 2, 15), 1u + 2u * (2u + 27u * 15u));
}

TEST_F(Loading, AFontFillsGlyphs1To59Rows1To8OfItsSlot) {
  write("PITBRAWL.FNT", numbered_file(472, 8));
  i16 slot = 3;
  std::string name = "PITBRAWL";
  GETFONT(m, slot, name, font);
  EXPECT_EQ(slot, 3);
  EXPECT_EQ(name, "PITBRAWL");
  for (int g = 1; g <= 59; ++g)
    for (int k = 1; k <= 8; ++k) ASSERT_EQ(row(3, g, k), font_row(g, k));
  for (int k = 0; k <= 8; ++k) EXPECT_EQ(row(3, 0, k), "");
  for (int g = 0; g <= 59; ++g) EXPECT_EQ(row(3, g, 0), "");
  EXPECT_EQ(row(1, 34, 1), "");  // other slots untouched
}

TEST_F(Loading, SlotsOutside1To5AndAnEmptyNameAreCorrectedAndWrittenBack) {
  write("STANDARD.FNT", numbered_file(472, 8));
  for (i16 given : {i16{0}, i16{-7}, i16{6}, i16{100}}) {
    i16 slot = given;
    std::string name = "STANDARD";
    GETFONT(m, slot, name, font);
    EXPECT_EQ(slot, 1) << given;
  }
  EXPECT_EQ(row(1, 59, 8), font_row(59, 8));
  i16 slot = 5;
  std::string name;
  GETFONT(m, slot, name, font);
  EXPECT_EQ(slot, 5);
  EXPECT_EQ(name, "STANDARD");
  EXPECT_EQ(row(5, 1, 1), font_row(1, 1));
}

TEST_F(Loading, FailuresAreErrors53_62And76) {
  i16 slot = 0;
  std::string name;
  EXPECT_EQ(error_of([&] { GETFONT(m, slot, name, font); }), platform::error::file_not_found);
  EXPECT_EQ(slot, 1);  // the corrections come before the file is opened
  EXPECT_EQ(name, "STANDARD");
  for (const std::string& s : font.strings) ASSERT_EQ(s, "");

  name = "NOFOLDER/PITBRAWL";
  EXPECT_EQ(error_of([&] { GETFONT(m, slot, name, font); }), platform::error::path_not_found);

  // One field short: glyphs 1-58 are stored, the last is not.
  write("SHORT.FNT", numbered_file(471, 8));
  name = "SHORT";
  EXPECT_EQ(error_of([&] { GETFONT(m, slot, name, font); }), platform::error::input_past_end);
  EXPECT_EQ(row(1, 58, 8), font_row(58, 8));
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(row(1, 59, k), "");

  // Bare line feeds run the whole file into one field.
  std::string bare = numbered_file(472, 8);
  std::erase(bare, '\r');
  write("BARE.FNT", bare);
  name = "BARE";
  EXPECT_EQ(error_of([&] { GETFONT(m, slot, name, font); }), platform::error::input_past_end);

  write("SHORT.PAT", numbered_file(389, 15));
  name = "SHORT";
  EXPECT_EQ(error_of([&] { GETPAT(m, slot, name, patterns); }), platform::error::input_past_end);
  EXPECT_EQ(patterns.strings[patterns.position(1, 25, 15)], font_row(25, 15));
  EXPECT_EQ(patterns.strings[patterns.position(1, 26, 1)], "");
}

TEST_F(Loading, FieldsPastThe472ndAreIgnoredAndCommasAndBlanksFollowTheFieldRules) {
  // Glyph 1 on one line of eight comma-separated cells, glyph 2 with blanks around
  // its rows, then the rest, then more than the font needs.
  std::string text = "1,0,1,0,1,0,1,0\r\n";
  for (int k = 1; k <= 8; ++k) text += "   1..0  \r\n";
  text += numbered_file(472 - 16, 8) + "extra\r\nfields,here\r\n";
  write("PITBRAWL.FNT", text);
  i16 slot = 1;
  std::string name = "pitbrawl";  // matched without regard to case
  GETFONT(m, slot, name, font);
  EXPECT_EQ(row(1, 1, 1), "1");
  EXPECT_EQ(row(1, 1, 8), "0");
  EXPECT_EQ(row(1, 2, 4), "1..0");
  EXPECT_EQ(row(1, 59, 8), font_row(57, 8));
}

TEST_F(Loading, PatternsFillLetters1To26Rows1To15) {
  write("PITBRAWL.PAT", numbered_file(390, 15));
  i16 slot = 9;
  std::string name = "PITBRAWL";
  GETPAT(m, slot, name, patterns);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(patterns.strings[patterns.position(1, 1, 1)], font_row(1, 1));
  EXPECT_EQ(patterns.strings[patterns.position(1, 26, 15)], font_row(26, 15));
}

TEST_F(Loading, ATableTooSmallForTheSlotIsNotWrittenOutside) {
  write("PITBRAWL.FNT", numbered_file(472, 8));
  FontTable small(1, 10, 4);  // slots 0-1, glyphs 0-10, rows 0-4
  i16 slot = 3;
  std::string name = "PITBRAWL";
  GETFONT(m, slot, name, small);
  for (const std::string& s : small.strings) EXPECT_EQ(s, "");
  slot = 1;
  GETFONT(m, slot, name, small);
  EXPECT_EQ(small.strings[small.position(1, 10, 4)], font_row(10, 4));
}

TEST(CellRule, OnesPaintTheForegroundZerosTheBackgroundOthersLeaveThePixel) {
  Machine m = graphics_machine();
  const FontTable font =
      font_of([](int g, int) { return g == 34 ? std::string("10.x") : std::string(); });
  for (int x = 0; x < 8; ++x) platform::pset(m, 10 + x, 20, 3);
  VARXY(m, 10, 20, 8, 1, 2, 1, "A", 1, font);
  EXPECT_EQ(platform::point(m, 10, 20), 2);
  EXPECT_EQ(platform::point(m, 11, 20), 1);
  for (int x = 12; x < 18; ++x)
    EXPECT_EQ(platform::point(m, x, 20), 3) << x;  // "." "x" and past the end
  // Lower case uses the capital's glyph; the same text again changes nothing.
  VARXY(m, 10, 20, 8, 1, 2, 1, "abc", 1, font);
  EXPECT_EQ(platform::point(m, 10, 20), 2);
  EXPECT_EQ(platform::point(m, 11, 20), 1);
  // Foreground equal to background: both cells in that colour.
  VARXY(m, 10, 20, 8, 1, 3, 3, "A", 1, font);
  EXPECT_EQ(platform::point(m, 10, 20), 3);
  EXPECT_EQ(platform::point(m, 11, 20), 3);
}

TEST(CellRule, CellsBecomeBlocksRowByRow) {
  Machine m = graphics_machine();
  const FontTable font =
      font_of([](int, int r) { return r == 2 ? std::string("01") : std::string("1"); });
  GRWXY(m, 3, 2, 100, 50, 2, 2, 1, 2, "Z", 1, font);
  // Cell (1, 1) covers x 100-101, y 50-52; cell (2, 1) is past its row: untouched.
  for (int y = 50; y < 53; ++y) {
    EXPECT_EQ(platform::point(m, 100, y), 1);
    EXPECT_EQ(platform::point(m, 101, y), 1);
    EXPECT_EQ(platform::point(m, 102, y), 0);
  }
  // Row 2: "0" then "1".
  for (int y = 53; y < 56; ++y) {
    EXPECT_EQ(platform::point(m, 101, y), 2);
    EXPECT_EQ(platform::point(m, 102, y), 1);
    EXPECT_EQ(platform::point(m, 103, y), 1);
  }
  EXPECT_EQ(platform::point(m, 100, 56), 0);
  EXPECT_EQ(platform::point(m, 104, 53), 0);
}

TEST(CellRule, NothingOutsideTheTableOrTheScreenIsTouched) {
  Machine m = graphics_machine();
  const FontTable font = font_of([](int, int) { return std::string(8, '1'); });
  // Rows past the glyph's 8, characters without a glyph, a slot the table lacks.
  VARXY(m, 0, 0, 8, 12, 1, 2, "A", 1, font);
  EXPECT_EQ(platform::point(m, 0, 7), 1);
  EXPECT_EQ(platform::point(m, 0, 8), 0);
  for (const char* ch : {"[", "\x7F", "\x01", "~"}) VARXY(m, 20, 0, 8, 8, 1, 2, ch, 1, font);
  GRWXY(m, 2, 2, 40, 0, 8, 8, 1, 2, "\xFF", 1, font);
  VARXY(m, 60, 0, 8, 8, 1, 2, "A", 7, font);
  VARXY(m, 60, 0, 8, 8, 1, 2, "A", -1, font);
  for (int x = 20; x < 80; ++x) EXPECT_EQ(platform::point(m, x, 0), 0) << x;
  // A box over the edges is cut there.
  VARXY(m, 316, 196, 8, 8, 2, 2, "A", 1, font);
  GRWXY(m, 3, 3, -10, -10, 8, 8, 3, 3, "A", 1, font);
  EXPECT_EQ(platform::point(m, 319, 199), 2);
  EXPECT_EQ(platform::point(m, 0, 0), 3);
  EXPECT_EQ(platform::point(m, 13, 13), 3);
  EXPECT_EQ(platform::point(m, 14, 13), 0);
}

TEST(CellRule, AnEmptyCharacterOrTextModeIsError5) {
  const FontTable font = font_of([](int, int) { return std::string(8, '1'); });
  Machine m = graphics_machine();
  EXPECT_EQ(error_of([&] { VARXY(m, 0, 0, 8, 8, 1, 0, "", 1, font); }),
            platform::error::illegal_function_call);
  EXPECT_EQ(error_of([&] { GRWXY(m, 1, 1, 0, 0, 8, 8, 1, 0, "", 1, font); }),
            platform::error::illegal_function_call);
  platform::screen_text(m);
  EXPECT_EQ(error_of([&] { VARXY(m, 500, 500, 8, 8, 1, 0, "A", 1, font); }),
            platform::error::illegal_function_call);
  EXPECT_EQ(error_of([&] { PATGRW(m, 1, 1, 0, 0, 1, 1, "A", 1, PatternTable(1, 26, 15)); }),
            platform::error::illegal_function_call);
}

TEST(StringLettering, XIsAdvancedPastEachCharacter) {
  Machine m = graphics_machine();
  const FontTable font =
      font_of([](int g, int) { return g == 1 ? std::string() : std::string("1"); });
  i16 x = 22;
  VARFNTXY(m, 50, x, 8, 8, 1, 0, std::string(30, 'A'), 1, font);
  EXPECT_EQ(x, 262);
  EXPECT_EQ(platform::point(m, 22 + 29 * 8, 57), 1);  // the last character's first column
  x = 30;
  VARGRWXY(m, 3, 2, 17, x, 8, 8, 2, 0, "IRONPITBRAWLER", 1, font);
  EXPECT_EQ(x, 254);
  EXPECT_EQ(platform::point(m, 30 + 13 * 16 + 1, 40), 2);
  // An empty text, a width of 0 and a scale of 0 draw nothing and advance as they say.
  Machine blank = graphics_machine();
  x = 7;
  VARFNTXY(blank, 0, x, 8, 8, 1, 0, "", 1, font);
  EXPECT_EQ(x, 7);
  VARFNTXY(blank, 0, x, 0, 8, 1, 0, "AAA", 1, font);
  EXPECT_EQ(x, 7);
  VARGRWXY(blank, 1, 0, 0, x, 8, 8, 1, 0, "AAA", 1, font);
  EXPECT_EQ(x, 7);
  VARGRWXY(blank, 0, 2, 0, x, 8, 8, 1, 0, "AAA", 1, font);
  EXPECT_EQ(x, 7 + 48);
  for (std::uint8_t byte : blank.graphics.memory) ASSERT_EQ(byte, 0);
  // Past the right edge the characters are visited but paint nothing.
  x = 300;
  VARFNTXY(m, 100, x, 8, 8, 1, 0, "AAAAA", 1, font);
  EXPECT_EQ(x, 340);
  EXPECT_EQ(platform::point(m, 316, 100), 1);
}

TEST(StringLettering, XStopsAtTheSixteenBitBound) {
  Machine m = graphics_machine();
  const FontTable font(1, 59, 8);
  i16 x = 32000;
  VARGRWXY(m, 1, 100, 0, x, 8, 1, 1, 0, "AAAA", 1, font);
  EXPECT_EQ(x, 32767);
}

TEST(PatternLettering, CellsPaintTheirValuesAndMissingCellsPaint0) {
  Machine m = graphics_machine();
  PatternTable t(1, 26, 15);
  t.strings[t.position(1, 1, 1)] = "1235";
  t.strings[t.position(1, 1, 2)] = "2x";  // short, and a non-digit
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) platform::pset(m, x, y, 1);
  PATGRW(m, 1, 1, 0, 0, 5, 3, "a", 1, t);
  // "5" paints 3, the highest colour; the box ends at column 5.
  const int expected[3][6] = {{1, 2, 3, 3, 0, 1}, {2, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 1}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(platform::point(m, x, y), expected[y][x]) << x << "," << y;
  EXPECT_EQ(platform::point(m, 0, 3), 1);
  // Row 16 and letters without a picture lie outside the table: colour 0.
  platform::pset(m, 50, 15, 2);
  PATGRW(m, 1, 1, 50, 0, 1, 16, "A", 1, t);
  EXPECT_EQ(platform::point(m, 50, 15), 0);
  platform::pset(m, 60, 0, 2);
  PATGRW(m, 1, 1, 60, 0, 1, 1, "[", 1, t);
  EXPECT_EQ(platform::point(m, 60, 0), 0);
}

TEST(PatternLettering, LettersOfAStringStandHscaleTimesWidthApart) {
  Machine m = graphics_machine();
  PatternTable t(1, 26, 15);
  for (int r = 1; r <= 15; ++r) {
    t.strings[t.position(1, 1, r)] = std::string(16, '1');
    t.strings[t.position(1, 2, r)] = std::string(16, '2');
  }
  i16 x = 70;
  PATGRWXY(m, 2, 2, 150, x, 16, 16, "AB", 1, t);
  EXPECT_EQ(x, 70);
  EXPECT_EQ(platform::point(m, 70, 150), 1);
  EXPECT_EQ(platform::point(m, 101, 179), 1);
  EXPECT_EQ(platform::point(m, 102, 150), 2);
  EXPECT_EQ(platform::point(m, 133, 179), 2);
  EXPECT_EQ(platform::point(m, 134, 150), 0);
  EXPECT_EQ(platform::point(m, 70, 180), 0);  // the 16th row
  PATGRWXY(m, 2, 2, 150, x, 16, 16, "", 1, t);
}
