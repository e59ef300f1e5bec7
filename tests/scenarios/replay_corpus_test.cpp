// The replay corpus: every recording in tests/replays/ is played headless, checked at
// every key line, and its last screen compared with the dump kept beside it; plus
// recording and replaying the real program end to end. Remake the recordings and dumps
// after an intended change with tests/replays/update.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "support/program_runner.hpp"

using testing_support::read_text_file;
using testing_support::run_program;

namespace {

namespace fs = std::filesystem;

// The process id keeps runs going on side by side apart, but within one process the same name
// gives the same path, so each user removes its file when done.
fs::path temp_file(const std::string& name) {
  return fs::temp_directory_path() / ("ironpit-replay-" + std::to_string(::getpid()) + "-" + name);
}

// The line ends are dropped, so a text with and without its final newline give equal lists, and an
// empty text gives an empty one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Where a dump line sits on the screen, for the report.
std::string place_of(const std::vector<std::string>& dump, std::size_t i) {
  // The header line tells the two layouts apart. A text dump has rows 1 to 25 at indices 1 to 25,
  // a section line at 26, then the attributes: index 30 is the attributes of text row 4.
  const bool graphics = !dump.empty() && dump[0].rfind("graphics ", 0) == 0;
  if (i == 0) return "the header";
  if (!graphics && i <= 25) return "text row " + std::to_string(i);
  if (!graphics && i >= 27 && i <= 51) return "attributes of text row " + std::to_string(i - 26);
  // Pixel rows count from 0 and text rows from 1: index 1 is y=0, index 200 is y=199, and index
  // 202 is text row 1.
  if (graphics && i <= 200) return "pixel row y=" + std::to_string(i - 1);
  if (graphics && i >= 202 && i <= 226) return "graphics text row " + std::to_string(i - 201);
  return "a section line";
}

// The 1-based character (not byte) where two UTF-8 lines first differ.
std::size_t first_differing_character(const std::string& a, const std::string& b) {
  // In UTF-8 every byte of a character after its first has 10 as its top two bits.
  const auto continuation = [&](std::size_t i) {
    return (static_cast<unsigned char>(a[i]) & 0xC0) == 0x80;
  };
  // Two characters can share their leading bytes: U+263A is E2 98 BA and U+263B is E2 98 BB, so
  // the bytes first differ at the third. Stepping back to E2 keeps the count below from taking the
  // character as already passed.
  std::size_t i = 0;
  while (i < std::min(a.size(), b.size()) && a[i] == b[i]) ++i;
  while (i > 0 && i < a.size() && continuation(i)) --i;  // back to the character's start
  std::size_t character = 1;
  for (std::size_t j = 0; j < i; ++j)
    if (!continuation(j)) ++character;
  return character;
}

// Empty when equal; else the first differing line, with both versions.
std::string first_difference(const std::string& expected, const std::string& actual) {
  const auto e = lines_of(expected);
  const auto a = lines_of(actual);
  // Going up to the longer dump makes a missing or surplus tail count as a difference.
  for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
    const std::string el = i < e.size() ? e[i] : "<no line>";
    const std::string al = i < a.size() ? a[i] : "<no line>";
    // The place is worked out from a dump that has line i, since the other may be empty and so
    // lack the header that tells the mode.
    if (el != al)
      return "first difference at dump line " + std::to_string(i + 1) + " (" +
             place_of(i < e.size() ? e : a, i) + ", character " +
             std::to_string(first_differing_character(el, al)) + ")\n  expected: " + el +
             "\n  actual:   " + al;
  }
  return {};
}

struct Played {
  testing_support::ProgramRun run;
  std::string dump;
};

// Takes the arguments by value because it adds its own around them; a caller gives neither
// --headless nor --dump-screen.
Played play(std::vector<std::string> args) {
  const auto dump = temp_file("dump.txt");
  args.insert(args.begin(), "--headless");
  args.push_back("--dump-screen=" + dump.string());
  // Braces evaluate their items from left to right, so the program has ended before its dump is
  // read. With parentheses in a call that order would not be assured.
  Played p{run_program(args), read_text_file(dump)};
  // Each call uses the same dump path, so a file left here could be taken for the next run's
  // screen.
  fs::remove(dump);
  return p;
}

std::vector<fs::path> corpus() {
  std::vector<fs::path> recordings;
  for (const auto& entry : fs::directory_iterator(fs::path(IRONPIT_TEST_DIR) / "replays"))
    if (entry.path().extension() == ".rec") recordings.push_back(entry.path());
  // A directory is listed in no particular order; sorting makes the order of the reports
  // repeatable.
  std::sort(recordings.begin(), recordings.end());
  return recordings;
}

}  // namespace

TEST(ReplayCorpus, EveryRecordingEndsOnItsExpectedScreen) {
  const auto recordings = corpus();
  EXPECT_FALSE(recordings.empty());
  for (const fs::path& rec : recordings) {
    SCOPED_TRACE(rec.filename().string());
    fs::path expected_dump = rec;
    expected_dump.replace_extension(".dump");
    // A missing dump stops the whole test here, while a screen that differs lets the remaining
    // recordings play.
    ASSERT_TRUE(fs::exists(expected_dump))
        << expected_dump << " is missing; make it with tests/replays/update.sh";
    const std::string text = read_text_file(rec);
    EXPECT_TRUE(text.rfind("ironpitbrawler recording 3\n", 0) == 0 ||
                text.rfind("ironpitbrawler recording 4\n", 0) == 0)
        << "without checks after its key lines; remake it with tests/replays/update.sh";
    const Played p = play({"--replay=" + rec.string()});
    EXPECT_EQ(p.run.exit_code, 0) << p.run.err;
    const std::string diff = first_difference(read_text_file(expected_dump), p.dump);
    EXPECT_TRUE(diff.empty()) << rec.filename().string() << " diverges: " << diff
                              << "\n(if the change is intended: tests/replays/update.sh)";
  }
}

TEST(ReplayCorpus, AReplayThatDivergesNamesTheFirstLineThatDiffers) {
  const fs::path source = fs::path(IRONPIT_TEST_DIR) / "replays" / "full_match.rec";
  std::vector<std::string> lines = lines_of(read_text_file(source));
  // Guards the fixed indices 11 and 16 used below.
  ASSERT_GT(lines.size(), 17u);
  ASSERT_EQ(lines[11], "{idle:1}8") << "the corpus changed: pick another key line to edit";
  ASSERT_EQ(lines[16].rfind("check ", 0), 0u);
  const struct {
    const char* edit;
    std::size_t line;  // 1-based
    std::string text;
    int named;  // the line the report must name
  } cases[] = {
      {"player two steps down instead of up", 12, "{idle:1}2", 12},
      {"a check alone changed", 17,
       lines[16].substr(0, lines[16].size() - 1) + (lines[16].back() == '0' ? '1' : '0'), 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    std::vector<std::string> edited = lines;
    edited[c.line - 1] = c.text;
    const fs::path copy = temp_file("edited.rec");
    {
      // The inner block closes the stream, so the whole copy is on disk before the program opens
      // it.
      std::ofstream out(copy);
      for (const std::string& line : edited) out << line << '\n';
    }
    const Played p = play({"--replay=" + copy.string()});
    fs::remove(copy);
    // The replay did start, hence 1 and not the 2 of a bad command line.
    EXPECT_EQ(p.run.exit_code, 1);
    EXPECT_NE(
        p.run.err.find("ironpitbrawler: " + copy.string() + " line " + std::to_string(c.named) +
                       ": the replay differs from the recording after the keys of this line"),
        std::string::npos)
        << p.run.err;
  }
}

TEST(Replay, ASessionSeededByTheClockIsReproducedExactly) {
  const auto rec = temp_file("session.rec");
  const auto again = temp_file("again.rec");
  // No --seed: the recording must still hold the seed the clock gave.
  const Played original =
      play({"--keys={idle:5}{enter}Ann{enter}Bob{enter}{enter}{enter}2{enter}2{enter}"
            "dds{idle:40}88{idle:3}4z1{idle:9}",
            "--record=" + rec.string(), "zoom"});
  ASSERT_EQ(original.run.exit_code, 0) << original.run.err;
  const std::string recorded = read_text_file(rec);
  EXPECT_EQ(recorded.rfind("ironpitbrawler recording 4\nseed ", 0), 0u) << recorded;
  EXPECT_NE(recorded.find("\ncommand-line \"zoom\"\n"), std::string::npos) << recorded;

  // Neither the seed nor "zoom" is given again: both come from the recording.
  const Played replayed = play({"--replay=" + rec.string(), "--record=" + again.string()});
  EXPECT_EQ(replayed.run.exit_code, 0) << replayed.run.err;
  EXPECT_EQ(first_difference(original.dump, replayed.dump), "");
  EXPECT_EQ(replayed.run.out, original.run.out);
  // Recording a replay writes the same recording again.
  EXPECT_EQ(read_text_file(again), recorded);
  fs::remove(rec);
  fs::remove(again);
}

TEST(Replay, KeysGivenWithAReplayComeAfterTheRecordedOnes) {
  const auto rec = temp_file("short.rec");
  {
    // The temporary stream is closed at the end of this statement, before the replay reads the
    // file.
    std::ofstream(rec) << "ironpitbrawler recording 1\nseed 99\ncommand-line \"zoom\"\n{idle:2}2\n";
  }
  // Down to the background story, then Enter: the other way round, Enter would play.
  const Played both = play({"--replay=" + rec.string(), "--keys={enter}{idle:2}"});
  const Played direct = play({"--seed=99", "--keys={idle:2}2{enter}{idle:2}", "zoom"});
  fs::remove(rec);
  ASSERT_EQ(both.run.exit_code, 0) << both.run.err;
  // Index 1 is text row 1, and the title's 24 characters with 56 blanks fill its 80 columns. This
  // shows that the story was reached, which two equal dumps alone would not.
  EXPECT_EQ(lines_of(direct.dump).at(1), "Ironpitbrawler Backround" + std::string(56, ' '));
  EXPECT_EQ(first_difference(direct.dump, both.dump), "");
}

TEST(Replay, BadReplayAndRecordOptionsAreReportedBeforeTheGameStarts) {
  const auto rec = temp_file("given.rec");
  { std::ofstream(rec) << "ironpitbrawler recording 1\nseed 99\ncommand-line \"zoom\"\nd\n"; }
  const auto bad = temp_file("bad.rec");
  { std::ofstream(bad) << "ironpitbrawler recording 1\nseed 99\ncommand-line \"zoom\"\n{nope}\n"; }
  // A seed or a program command line beside --replay is refused, since the recording holds both.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--headless", "--replay=/nonexistent/x.rec"},
       "cannot read the recording /nonexistent/x.rec"},
      {{"--headless", "--replay=" + bad.string()}, bad.string() + ": line 4: unknown key"},
      {{"--headless", "--replay=" + rec.string(), "--seed=3"}, "--replay takes the seed"},
      {{"--headless", "--replay=" + rec.string(), "zoom"}, "--replay takes the seed"},
      {{"--headless", "--record"}, "--record needs a value"},
      {{"--headless", "--record=/nonexistent/dir/x.rec", "zoom"}, "cannot write the recording"},
  };
  for (const auto& c : cases) {
    // Not through play(), which would add a dump option and read a screen that these runs never
    // reach.
    const auto run = run_program(c.args);
    EXPECT_EQ(run.exit_code, 2) << c.message;
    EXPECT_NE(run.err.find("ironpitbrawler: " + c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << c.message;
  }
  fs::remove(rec);
  fs::remove(bad);
}
