// The title screen's own data files: complete, in their formats, and made so that the
// picture's pixels under the fighters' missing 16th row are colour 0 already.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/graphics.hpp"

namespace {

platform::Machine machine() {
  platform::Machine m;
  m.data_dirs = {IRONPIT_BUILD_DATA_DIR};
  return m;
}

// Every field of the file, to its end.
std::vector<std::string> fields_of(const char* name) {
  platform::Machine m = machine();
  platform::TextFile file = platform::open_text_file(m, name);
  std::vector<std::string> fields;
  for (std::string f;;) {
    try {
      platform::read_field(file, f);
    } catch (const platform::RuntimeError&) {
      return fields;
    }
    fields.push_back(f);
  }
}

bool only(const std::string& s, std::string_view allowed) {
  return std::all_of(s.begin(), s.end(),
                     [&](char c) { return allowed.find(c) != std::string_view::npos; });
}

}  // namespace

TEST(TitleData, TheFontHas59GlyphsOf8By8Cells) {
  const auto fields = fields_of("PITBRAWL.FNT");
  ASSERT_EQ(fields.size(), 472u);
  for (const std::string& row : fields) {
    EXPECT_EQ(row.size(), 8u);
    EXPECT_TRUE(only(row, "10.")) << row;
  }
  // The blank is clear all over; "A" (glyph 34) has ink and an outline.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(fields[static_cast<std::size_t>(k)], "........");
  std::string a;
  for (int k = 0; k < 8; ++k) a += fields[static_cast<std::size_t>(33 * 8 + k)];
  EXPECT_NE(a.find('1'), std::string::npos);
  EXPECT_NE(a.find('0'), std::string::npos);
}

TEST(TitleData, ThePatternsHave26PicturesAndTheFightersUseColours0To3) {
  const auto fields = fields_of("PITBRAWL.PAT");
  ASSERT_EQ(fields.size(), 390u);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].size(), 16u) << i;
    EXPECT_TRUE(only(fields[i], i < 30 ? "0123" : "0123456789")) << i;
  }
}

TEST(TitleData, ThePictureFillsTheScreenAndIsClearUnderTheFighters) {
  platform::Machine m = machine();
  const std::vector<std::uint8_t> scn = platform::read_byte_file(m, "PITBRAWL.SCN", 1u << 20);
  ASSERT_EQ(scn.size(), 7u + 0x3F40u);
  EXPECT_EQ(scn[0], 0xFD);
  EXPECT_EQ(scn[5] | scn[6] << 8, 0x3F40);
  platform::screen_graphics(m);
  for (std::size_t i = 0; i < 0x3F40; ++i) platform::poke(m, static_cast<int>(i), scn[7 + i]);
  for (int y : {180, 181})
    for (int left : {70, 210})
      for (int x = left; x < left + 32; ++x)
        EXPECT_EQ(platform::point(m, x, y), 0) << x << "," << y;
}
