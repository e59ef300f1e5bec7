/*
 * Drives the text screen, the keyboard queue, the random generator and the row marks through their
 * public calls and checks the state they leave behind. Screen tests write through a scripted
 * machine, then read back rows, glyphs, attributes and the cursor, so colours and positions set by
 * one call carry into the next. The keyboard tests use a bare queue as well as a key script. The
 * row mark test keeps a set first and writes afterwards, because a set reports what was written
 * since it was last kept.
 */
#include <limits>

#include <gtest/gtest.h>

#include "platform/graphics.hpp"
#include "support/harness.hpp"

using namespace platform;
using host::dump_screen;
using testing_support::ScriptedMachine;

TEST(NumberFormat, BlankOrMinusBeforeAndOneBlankAfter) {
  EXPECT_EQ(number_text(5), " 5 ");
  EXPECT_EQ(number_text(0), " 0 ");
  EXPECT_EQ(number_text(-3), "-3 ");
  EXPECT_EQ(number_text(32767), " 32767 ");
  EXPECT_EQ(number_text(-32768), "-32768 ");
  EXPECT_EQ(number_text(std::numeric_limits<long>::min()), "-9223372036854775808 ");
  ScriptedMachine s;
  print_number(s.m(), -12);
  EXPECT_EQ(s.row(1), "-12");
  // "-12 " is four characters, so the cursor goes from column 1 to 5; the row reads back without
  // its trailing blank.
  EXPECT_EQ(s.m().text.cursor_col, 5);
}

TEST(TextScreen, ColourPairsAndForegroundAlone) {
  ScriptedMachine s;
  color(s.m(), 20, 9);  // blinking red on a background shown by its low bits (blue)
  locate(s.m(), 3, 4);
  print(s.m(), "x");
  // 20 is 16 + 4: the 16 becomes the blink bit 0x80 and the 4 is red. Background 9 keeps its low
  // three bits, 1, which lands in the high nibble as 0x10.
  EXPECT_EQ(s.attribute(3, 4), 0x80 | 0x10 | 0x04);
  color(s.m(), 14);  // the background stays
  print(s.m(), "y");
  EXPECT_EQ(s.attribute(3, 5), 0x1E);
  EXPECT_EQ(s.m().text.cursor_col, 6);
}

TEST(TextScreen, ClearUsesTheCurrentColours) {
  ScriptedMachine s;
  locate(s.m(), 5, 5);
  print(s.m(), "junk");
  color(s.m(), 15, 1);
  cls(s.m());
  EXPECT_EQ(s.row(5), "");
  // The bottom right cell shows that the clear reaches the whole screen: background 1 in the high
  // nibble, foreground 15 in the low one.
  EXPECT_EQ(s.attribute(25, 80), 0x1F);
  EXPECT_EQ(s.m().text.cursor_row, 1);
  EXPECT_EQ(s.m().text.cursor_col, 1);
}

TEST(TextScreen, EightyCharactersAndALineEndTakeOneLine) {
  ScriptedMachine s;
  // The wrap after column 80 must not add to the line end, or the cursor would land on row 3 and
  // leave row 2 blank.
  print_line(s.m(), std::string(80, 'a'));
  EXPECT_EQ(s.m().text.cursor_row, 2);
  EXPECT_EQ(s.m().text.cursor_col, 1);
  print(s.m(), "b");
  EXPECT_EQ(s.row(2), "b");
}

TEST(TextScreen, PrintingPastColumnEightyWraps) {
  ScriptedMachine s;
  locate(s.m(), 4, 79);
  print(s.m(), "xyz");
  EXPECT_EQ(s.glyph(4, 79), 'x');
  EXPECT_EQ(s.glyph(4, 80), 'y');
  EXPECT_EQ(s.row(5), "z");
}

TEST(TextScreen, OutputPastRowTwentyFiveScrolls) {
  ScriptedMachine s;
  locate(s.m(), 1, 1);
  print(s.m(), "top");
  locate(s.m(), 2, 1);
  print(s.m(), "second");
  locate(s.m(), 25, 1);
  print_line(s.m(), "bottom");
  EXPECT_EQ(s.row(1), "second");
  EXPECT_EQ(s.row(24), "bottom");
  EXPECT_EQ(s.row(25), "");
  EXPECT_EQ(s.m().text.cursor_row, 25);
  // A full last row followed by one more character scrolls too.
  locate(s.m(), 25, 1);
  print(s.m(), std::string(80, 'q') + "r");
  EXPECT_EQ(s.row(24), std::string(80, 'q'));
  EXPECT_EQ(s.row(25), "r");
}

TEST(TextScreen, LocateOutsideTheScreenIsAnIllegalCall) {
  ScriptedMachine s;
  try {
    locate(s.m(), 26, 1);
    // Reached only if locate returns without throwing.
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), error::illegal_function_call);
  }
}

TEST(TextScreen, DumpShowsGlyphsAsUnicodeAndAttributesAsHex) {
  ScriptedMachine s;
  color(s.m(), 1, 0);
  locate(s.m(), 1, 1);
  print(s.m(), "\x01\x1B\xFA");
  const std::string dump = dump_screen(s.m());
  EXPECT_EQ(dump.substr(0, dump.find('\n')), "text 80x25 cursor 1 4");
  // Eight bytes of UTF-8: three each for the first two glyphs and two for the last.
  EXPECT_EQ(dump.substr(dump.find('\n') + 1, 8), "\u263A\u2190\u00B7");
  // 11 is the length of "attributes\n". Two hex digits per cell follow: three written cells of 01,
  // then an untouched one of 07.
  const auto attrs = dump.find("attributes\n") + 11;
  EXPECT_EQ(dump.substr(attrs, 8), "01010107");
}

TEST(Keyboard, HoldsFifteenKeysAndDropsTheRest) {
  Keyboard kb;
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(kb.push(std::string(1, static_cast<char>('a' + i))));
  EXPECT_FALSE(kb.push("z"));
  Key k;
  ASSERT_TRUE(kb.pop(k));
  EXPECT_EQ(k.view(), "a");
  EXPECT_TRUE(kb.push(extended_key(scan::up)));
  // Starts at 1 for the "a" already popped; the 14 letters left and the up key bring it to 16. The
  // last, failing pop must leave k as it was, since k is read below.
  int n = 1;
  while (kb.pop(k)) ++n;
  EXPECT_EQ(n, 16);
  // The length is given because the key text begins with a zero byte, which would otherwise end
  // the string.
  EXPECT_EQ(k.view(), std::string_view("\0H", 2));
}

TEST(Keyboard, PollNeverWaitsAndEndsTheProgramWhenTheScriptIsUsedUp) {
  ScriptedMachine s("a{idle:2}{up}");
  EXPECT_EQ(inkey(s.m()), "a");
  EXPECT_EQ(inkey(s.m()), "");
  EXPECT_EQ(inkey(s.m()), "");
  EXPECT_EQ(inkey(s.m()), extended_key(scan::up));
  EXPECT_TRUE(testing_support::runs_until_script_ends([&] { inkey(s.m()); }));
}

TEST(RandomGenerator, FirstStatesForAKnownSeed) {
  Machine m;
  randomize(m, 1);
  // seed = (seed * 214013 + 2531011) mod 2^24
  std::uint32_t seed = 1;
  for (int i = 0; i < 5; ++i) {
    seed = static_cast<std::uint32_t>((seed * 214013ull + 2531011ull) % (1u << 24));
    EXPECT_DOUBLE_EQ(rnd(m), seed / 16777216.0);
  }
  randomize(m, 0);
  // From seed 0 the product vanishes, so the first state is the increment alone.
  EXPECT_DOUBLE_EQ(rnd(m), 2531011 / 16777216.0);
  EXPECT_EQ(m.seed, 2531011u);
  rnd(m);
  EXPECT_EQ(m.seed, (2531011ull * 214013 + 2531011) % (1u << 24));
}

// Every way of writing the text screen marks the rows it wrote, in every set of marks;
// a keeper finds only what was written since it kept its set.
TEST(RowMarks, EveryWriterMarksTheRowsItWrote) {
  // A keeper is told apart by its address, not its value: `other` below also holds 0 and still
  // counts as a stranger.
  const int keeper = 0;
  struct Case {
    const char* what;
    void (*write)(Machine&);
    std::uint32_t rows;
  };
  const Case cases[] = {
      {"print", [](Machine& m) { print_at(m, 3, 10, "abc"); }, row_mask(3, 3)},
      {"print past column 80", [](Machine& m) { print_at(m, 3, 79, "abc"); }, row_mask(3, 4)},
      {"print_spaces", [](Machine& m) { print_at(m, 7, 1, ""), print_spaces(m, 100); },
       row_mask(7, 8)},
      {"print_number", [](Machine& m) { locate(m, 9, 1), print_number(m, 7); }, row_mask(9, 9)},
      {"a glyph", [](Machine& m) { print_glyph_at(m, 12, 80, 1); }, row_mask(12, 12)},
      {"cls", [](Machine& m) { cls(m); }, TextScreen::all_rows},
      {"a scroll", [](Machine& m) { locate(m, 25, 1), print_line(m, "x"); }, TextScreen::all_rows},
      {"locate and colour alone", [](Machine& m) { locate(m, 5, 5), color(m, 3, 1); }, 0},
  };
  for (const Case& c : cases) {
    ScriptedMachine s;
    // Every set is kept before the write, so the marks found afterwards come from that write
    // alone.
    for (int set = 0; set < RowMarks::sets; ++set) {
      EXPECT_EQ(rows_written(s.m(), set, &keeper), RowMarks::all) << c.what << ": not yet kept";
      keep_rows(s.m(), set, &keeper);
    }
    c.write(s.m());
    for (int set = 0; set < RowMarks::sets; ++set)
      EXPECT_EQ(rows_written(s.m(), set, &keeper), c.rows) << c.what << ", set " << set;
    const int other = 0;
    EXPECT_EQ(rows_written(s.m(), 0, &other), RowMarks::all) << c.what << ": another keeper";
  }
  // A change of mode, and a copy of the screen, count every row (and the graphics) as
  // written.
  ScriptedMachine s;
  keep_rows(s.m(), 1, &keeper);
  screen_graphics(s.m());
  EXPECT_EQ(rows_written(s.m(), 1, &keeper), RowMarks::all);
  screen_text(s.m());
  // Kept again after the mode changes, so the full marks in the copy come from copying; the copy
  // also starts with no keeper.
  keep_rows(s.m(), 1, &keeper);
  const TextScreen copy = s.m().text;
  EXPECT_EQ(copy.marks.written[1], RowMarks::everything);
  EXPECT_EQ(copy.marks.keeper[1], nullptr);
}
