// The machine's files: the field reader's rules, case-blind lookup and the errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/system/data_dirs.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "support/error_number.hpp"

using namespace platform;
using testing_support::error_of;
namespace fs = std::filesystem;

namespace {

// Every field up to the end of the file, and whether the read past it was error 62.
std::vector<std::string> all_fields(std::string_view text) {
  // The reader takes its characters from a string stream, so a case can hold odd line ends and
  // stray quotes without a file on disk.
  TextFile file{std::make_unique<std::istringstream>(std::string(text)), "fields.txt"};
  std::vector<std::string> fields;
  // The loop has no condition of its own: it ends when read_field throws at the end of the text.
  // For "a," the first read gives "a" and the second throws, so one field comes back and not an
  // empty second one.
  for (std::string field;;) {
    try {
      read_field(file, field);
    } catch (const RuntimeError& e) {
      // A wrong number is reported without stopping, so the fields gathered so far are still
      // returned and compared.
      EXPECT_EQ(e.number(), error::input_past_end);
      return fields;
    }
    fields.push_back(field);
    // No case expects more than three fields. A reader that never raised the error would go round
    // forever; past 100 fields it comes back with a list that cannot match.
    if (fields.size() > 100) return fields;
  }
}

struct TempDir {
  // The process id keeps test programs running side by side apart, and the counter separates
  // folders within one process. The path is initialized before the constructor's body creates the
  // folder.
  fs::path path = fs::temp_directory_path() /
                  ("ironpit-files-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  void write(const fs::path& name, std::string_view bytes) const {
    // A name may hold a folder, as "Fonts/Big.Fnt" does; opening the stream would not create it.
    fs::create_directories((path / name).parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are on disk before a
    // test looks for them. Binary mode keeps CR and LF as given.
    std::ofstream(path / name, std::ios::binary) << bytes;
  }
  static inline int counter = 0;
};

}  // namespace

TEST(FieldReader, FollowsTheFieldRules) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> fields;
  };
  // Each row gives the text and the fields expected from it. In the last row 255 ones fill the
  // field, and the blanks and the 4 after them are dropped up to the line's end, where one might
  // expect a second field "4".
  const Case cases[] = {
      {"commas split a line", "a,b,c\r\n", {"a", "b", "c"}},
      {"CR LF ends a line", "abc\r\ndef\r\n", {"abc", "def"}},
      {"a CR at the end of the file", "x\r", {"x"}},
      {"a bare LF is dropped and the field runs on", "ab\ncd\r\n", {"abcd"}},
      {"bare-LF lines run together", "101\n010\n111\n", {"101010111"}},
      {"blanks around a field", "   x y   \r\n", {"x y"}},
      {"tabs and LFs before a field", "\t\n \n x\r\n", {"x"}},
      {"empty lines are empty fields", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"a line of blanks is an empty field", "   \r\nx", {"", "x"}},
      {"empty fields between commas", "a,,b", {"a", "", "b"}},
      {"the end of the file ends a begun field", "abc", {"abc"}},
      {"nothing after the last comma", "a,", {"a"}},
      {"quotes keep commas, line ends and blanks", "\"a,b\r\n c \"  ,d\r\n", {"a,b\r\n c ", "d"}},
      {"a quoted field ended by its line", "\"q\"  \r\nz\r\n", {"q", "z"}},
      {"an unclosed quote runs to the end", "\"abc", {"abc"}},
      {"an empty file", "", {}},
      {"a long field keeps 255 characters",
       std::string(300, '1') + "\r\n0",
       {std::string(255, '1'), "0"}},
      {"so does a long quoted one",
       "\"" + std::string(400, '2') + "\",3",
       {std::string(255, '2'), "3"}},
      {"blanks past the cut are no field end",
       std::string(255, '1') + "   4\r\n",
       {std::string(255, '1')}},
  };
  for (const Case& c : cases) EXPECT_EQ(all_fields(c.text), c.fields) << c.what;
}

TEST(DataFiles, NamesMatchWithoutRegardToCase) {
  TempDir dir;
  dir.write("PitBrawl.fnt", "x");
  dir.write("Fonts/Big.Fnt", "y");
  Machine m;
  m.data_dirs = {dir.path.string()};
  // The path found has the spelling on disk, not the one asked for.
  EXPECT_EQ(find_data_file(m, "PITBRAWL.FNT"), dir.path / "PitBrawl.fnt");
  // A backslash separates folders as a slash does, and the folder's name is matched without regard
  // to case too.
  EXPECT_EQ(find_data_file(m, "fonts\\BIG.FNT"), dir.path / "Fonts" / "Big.Fnt");
  EXPECT_EQ(find_data_file(m, "FONTS/big.fnt"), dir.path / "Fonts" / "Big.Fnt");
}

TEST(DataFiles, MissingFilesAndFoldersAreErrors53And76) {
  TempDir dir;
  // This file also makes the folder FONTS, so a missing file in a folder that exists can be told
  // from a missing folder.
  dir.write("FONTS/A.FNT", "x");
  Machine m;
  m.data_dirs = {dir.path.string()};
  EXPECT_EQ(error_of([&] { find_data_file(m, "PITBRAWL.FNT"); }), error::file_not_found);
  EXPECT_EQ(error_of([&] { find_data_file(m, "FONTS/B.FNT"); }), error::file_not_found);
  EXPECT_EQ(error_of([&] { find_data_file(m, "NOFOLDER/A.FNT"); }), error::path_not_found);
  // Both readers must pass on the lookup's error number unchanged.
  EXPECT_EQ(error_of([&] { read_byte_file(m, "PITBRAWL.SCN", 100); }), error::file_not_found);
  EXPECT_EQ(error_of([&] { open_text_file(m, "NOFOLDER\\A.FNT"); }), error::path_not_found);
  // A folder of the right name is not a file.
  EXPECT_EQ(error_of([&] { find_data_file(m, "FONTS"); }), error::file_not_found);
}

TEST(DataFiles, WithoutADataFolderTheProgramsOwnDataIsFound) {
  EXPECT_EQ(host::data_search_dirs("elsewhere"), std::vector<std::string>{"elsewhere"});
  Machine m;
  m.data_dirs = host::data_search_dirs({});
  const fs::path found = find_data_file(m, "pitbrawl.scn");
  // Either folder will do, since the test may be run from one that holds the file itself. The
  // comparison is by what the paths refer to, so a relative or linked path passes.
  EXPECT_TRUE(fs::equivalent(found.parent_path(), IRONPIT_BUILD_DATA_DIR) ||
              fs::equivalent(found.parent_path(), fs::current_path()));
}

TEST(DataFiles, AByteFileIsReadUpToItsLimit) {
  TempDir dir;
  // The length is given because the second byte is zero, and without it the string would end after
  // one byte. CR LF and 0x1A are bytes that a text-mode read could change or stop at.
  const std::string bytes("\xFD\x00\xB8\r\n\x1A", 6);
  dir.write("IMAGE.SCN", bytes);
  Machine m;
  m.data_dirs = {dir.path.string()};
  const std::vector<std::uint8_t> got = read_byte_file(m, "image.scn", 100);
  EXPECT_EQ(std::string(got.begin(), got.end()), bytes);
  // A limit of 4 on a 6-byte file gives the first four bytes and no error.
  const std::vector<std::uint8_t> first = read_byte_file(m, "image.scn", 4);
  EXPECT_EQ(std::string(first.begin(), first.end()), bytes.substr(0, 4));
}
