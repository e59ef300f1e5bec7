// The title screen: its data files in order, its errors run as the real program, the
// wait for a key, and the whole lettered picture against the replay corpus's dump of it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/errors.hpp"
#include "shell/title_screen.hpp"
#include "support/harness.hpp"
#include "support/program_runner.hpp"

using testing_support::read_text_file;
using testing_support::run_program;
using testing_support::ScriptedMachine;
namespace fs = std::filesystem;

namespace {

const fs::path data_dir = IRONPIT_BUILD_DATA_DIR;
// The recording that stops on the title keeps the one expected dump of the picture.
const fs::path golden = fs::path(IRONPIT_TEST_DIR) / "replays" / "title.dump";

// Owns a scratch directory that stands in for the data directory. Its destructor deletes the
// directory with all that was put in it, so a name can be used again once the earlier object is
// gone, as the loops below do.
struct TempDir {
  fs::path path;
  explicit TempDir(const std::string& name)
      : path(fs::temp_directory_path() /
             ("ironpit-title-" + std::to_string(::getpid()) + "-" + name)) {
    // The process number keeps parallel test runs apart; clearing first removes what a crashed run
    // with the same number may have left.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  void copy(const std::string& file) const { fs::copy_file(data_dir / file, path / file); }
  // Writes only the first bytes of a real data file. The count must be below the file's size,
  // since resize would otherwise pad with zeros and the file would no longer be short.
  void cut(const std::string& file, std::size_t bytes) const {
    std::string text = read_text_file(data_dir / file);
    text.resize(bytes);
    std::ofstream(path / file, std::ios::binary) << text;
  }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A closing newline adds no empty line at the end, so the line counts below are exact.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(TitleScreen, AMissingDataFileEndsTheRealProgramInTheErrorHandler) {
  TempDir dir("empty");
  const fs::path dump = dir.path / "dump.txt";
  const auto run = run_program({"--headless", "--seed=1", "--data-dir=" + dir.path.string(),
                                "--dump-screen=" + dump.string()});
  // The handler ends the program normally, so the exit code is 0 even after an error; only the
  // output tells of it.
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, std::string(5, '\a') + "ironpitbrawler: PITBRAWL.FNT was not found in " +
                         dir.path.string() + "\n");
  EXPECT_EQ(run.out, "ERROR # 53\nPLEASE CONTACT ME!!! SEE DOC FOR MORE!!!\n");
  // The lines stand on the graphics screen, in its 40-column grid and in its pixels.
  const auto lines = lines_of(read_text_file(dump));
  ASSERT_EQ(lines.size(), 1u + 200u + 1u + 25u);
  EXPECT_EQ(lines[0], "graphics 320x200 mode 2A colour 30");
  EXPECT_EQ(lines[201], "text 40x25 cursor 3 1");
  EXPECT_EQ(lines[202], "ERROR # 53 " + std::string(29, ' '));
  // This message is exactly 40 characters, a full row, and the cursor still ends on row 3, with no
  // empty row between.
  EXPECT_EQ(lines[203], "PLEASE CONTACT ME!!! SEE DOC FOR MORE!!!");
  EXPECT_NE(lines[1].find('3'), std::string::npos);

  // With the skip word no data file is opened.
  const auto skipped = run_program({"--headless", "--data-dir=" + dir.path.string(), "zoom"});
  EXPECT_EQ(skipped.exit_code, 0);
  // The directory is still empty, so any attempt to open a file would have sounded the bell.
  EXPECT_EQ(skipped.err.find('\a'), std::string::npos);
}

TEST(TitleScreen, TheFilesAreOpenedInTheOrderFontPatternsImage) {
  struct Case {
    const char* what;
    std::vector<std::string> whole;
    std::vector<std::string> short_ones;
    int error;
    std::uint8_t mode_control;  // 0Eh once the font and patterns are in
  };
  // A missing file gives 53 and a cut one 62, so the number tells which file was reached first.
  // With the font cut and the patterns missing, 62 shows that the font is read before the patterns
  // are opened.
  const Case cases[] = {
      {"nothing", {}, {}, 53, 0x2A},
      {"no font", {"PITBRAWL.PAT", "PITBRAWL.SCN"}, {}, 53, 0x2A},
      {"a short font before missing patterns", {"PITBRAWL.SCN"}, {"PITBRAWL.FNT"}, 62, 0x2A},
      {"no patterns", {"PITBRAWL.FNT", "PITBRAWL.SCN"}, {}, 53, 0x2A},
      {"short patterns", {"PITBRAWL.FNT", "PITBRAWL.SCN"}, {"PITBRAWL.PAT"}, 62, 0x2A},
      {"no picture", {"PITBRAWL.FNT", "PITBRAWL.PAT"}, {}, 53, 0x0E},
  };
  for (const Case& c : cases) {
    TempDir dir("order");
    for (const auto& f : c.whole) dir.copy(f);
    // 400 bytes has to stay less than either real file holds.
    for (const auto& f : c.short_ones) dir.cut(f, 400);
    ScriptedMachine s("x");
    s.m().data_dirs = {dir.path.string()};
    // Stays 0 when nothing is thrown, which matches no case, so a title screen that wrongly
    // succeeds fails here.
    int error = 0;
    try {
      shell::title_screen(s.m());
    } catch (const platform::RuntimeError& e) {
      error = e.number();
    }
    EXPECT_EQ(error, c.error) << c.what;
    // An error leaves the graphics screen up, which is why the program's error message is drawn on
    // it.
    EXPECT_EQ(s.m().mode, platform::ScreenMode::graphics) << c.what;
    EXPECT_EQ(s.m().graphics.mode_control, c.mode_control) << c.what;
  }
}

TEST(TitleScreen, AnyKeyEndsItWithTheTextScreenBackAndEmpty) {
  for (const char* keys : {"{idle:3}a", "{f1}", "{esc}"}) {
    ScriptedMachine s(keys);
    s.m().data_dirs = {data_dir.string()};
    platform::locate(s.m(), 5, 5);
    platform::print(s.m(), "before");
    shell::title_screen(s.m());
    EXPECT_EQ(s.m().mode, platform::ScreenMode::text) << keys;
    // The key that ends the title must be taken from the keyboard, or the next screen would read
    // it as its own answer.
    EXPECT_TRUE(s.m().keyboard.empty()) << keys;
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.row(r), "") << keys;
    EXPECT_EQ(s.m().text.cursor_row, 1);
  }
}

TEST(TitleScreen, ThePictureCopyStopsAtTheEndOfTheScreenMemoryAndOfTheFile) {
  struct Case {
    const char* what;
    std::size_t count;  // the header's byte count
    std::size_t bytes;  // image bytes in the file
    int last_offset;    // the last screen byte the copy writes, or -1
  };
  // The first case ends at 0x3FFF, the last of 16384 screen bytes, though the file holds 20000.
  // The second has 100 bytes, so it fills offsets 0 to 99. The third has none.
  const Case cases[] = {
      {"a count past the screen memory", 0xFFFF, 20000, 0x3FFF},
      {"a file shorter than its count", 0x3F40, 100, 99},
      {"a header alone", 0x3F40, 0, -1},
  };
  for (const Case& c : cases) {
    TempDir dir("image");
    dir.copy("PITBRAWL.FNT");
    dir.copy("PITBRAWL.PAT");
    // Built from a list of characters because a plain string literal would stop at the first zero.
    // The last two of the seven bytes are the count, low byte first: 0x3F40 is stored as 40, 3F.
    std::string scn = {'\xFD',
                       0,
                       '\xB8',
                       0,
                       0,
                       static_cast<char>(c.count & 0xFF),
                       static_cast<char>(c.count >> 8)};
    scn += std::string(c.bytes, '\xFF');
    std::ofstream(dir.path / "PITBRAWL.SCN", std::ios::binary) << scn;
    ScriptedMachine s;
    s.m().data_dirs = {dir.path.string()};
    // With no keys in the script the title is still waiting when the run ends, so the picture is
    // still in the screen memory and can be read.
    EXPECT_TRUE(testing_support::runs_until_script_ends([&] { shell::title_screen(s.m()); }))
        << c.what;
    // Offsets 0-100 (pixel row 0 and the left of row 2) carry no lettering.
    const auto& memory = s.m().graphics.memory;
    // The -1 must be sorted out before the cast, which would turn it into a huge index.
    if (c.last_offset >= 0) {
      EXPECT_EQ(memory[static_cast<std::size_t>(c.last_offset)], 0xFF) << c.what;
      EXPECT_EQ(memory[0], 0xFF) << c.what;
    } else {
      EXPECT_EQ(memory[0], 0) << c.what;
    }
    // Only here can the byte after the last one be checked: it lies inside the screen memory and
    // clear of the lettering.
    if (c.last_offset == 99) {
      EXPECT_EQ(memory[100], 0) << c.what;
    }
  }
}

// To accept a changed picture, font or pattern file: scripts/update-golden.sh.
TEST(TitleScreen, MatchesTheGoldenDump) {
  ScriptedMachine s;
  s.m().data_dirs = {data_dir.string()};
  EXPECT_TRUE(testing_support::runs_until_script_ends([&] { shell::title_screen(s.m()); }));
  const std::string dump = host::dump_screen(s.m());
  const auto want = lines_of(read_text_file(golden));
  const auto got = lines_of(dump);
  ASSERT_FALSE(want.empty()) << "no golden dump at " << golden;
  // The comparison stops at the end of the shorter dump, so both ends must be reached; a missing
  // or extra line at the bottom fails too.
  const auto diff = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
  EXPECT_TRUE(diff.first == want.end() && diff.second == got.end())
      << "first difference at line " << (diff.first - want.begin() + 1)
      << "\nwant: " << (diff.first != want.end() ? *diff.first : "(end)")
      << "\ngot:  " << (diff.second != got.end() ? *diff.second : "(end)");
}
