// Recordings: what the recorder writes for a machine's key polls, and the strict reader.
#include "host/sessions/recording.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/sessions/session_frontend.hpp"
#include "host/sessions/state_check.hpp"
#include "host/system/quoted_text.hpp"
#include "support/harness.hpp"
#include "support/machine_changes.hpp"
#include "support/program_runner.hpp"

using host::parse_recording;
using host::Recorder;
using host::RecordingError;

namespace {

// Builds the path without creating anything; the test that uses it removes the file. The process
// id in the name keeps test programs that run at the same time from writing over each other's
// files.
std::filesystem::path temp_file(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("ironpit-rec-" + std::to_string(::getpid()) + "-" + name);
}

std::string header(const std::string& rest) {
  return "ironpitbrawler recording 1\nseed 42\ncommand-line \"zoom\"\n" + rest;
}

std::string checked_header(const std::string& rest) {
  return "ironpitbrawler recording 3\nseed 42\ncommand-line \"zoom\"\n" + rest;
}

}  // namespace

// Drives the recorder through a machine's front end, reads the file once in the middle of a line
// and once when finished, then parses it back. A key line ends at the first empty poll after a
// key, so empty polls before a key share its line and those after it open the next one.
TEST(Recorder, WritesEachKeyAsItComesAfterTheEmptyPollsBeforeIt) {
  const auto path = temp_file("polls.rec");
  // Twelve polls: two empty, a and up; one empty, space, brace and enter; then four empty. The
  // doubled brace is the script's spelling of a single brace key.
  testing_support::ScriptedMachine sm("{idle:2}a{up}{idle} {{{enter}{idle:4}");
  Recorder recorder(path.string());
  recorder.start(42, "zoom ");
  host::SessionFrontend watched(sm.m());
  watched.watch({&recorder});
  // The screen stays blank and the generator untouched: every check is the same.
  const std::string check =
      host::check_line(host::row_state_check(sm.m()), host::CheckHash::rows) + "\n";
  // Each key is on disk as soon as it is polled; the empty polls wait for a key.
  for (const std::string& key :
       {std::string(), std::string(), std::string("a"), std::string("\0H", 2)})
    ASSERT_EQ(platform::inkey(sm.m()), key);
  // Read while the line is still open: it has no line end and no check yet, because the poll that
  // shows the line to be over has not come.
  EXPECT_EQ(testing_support::read_text_file(path),
            "ironpitbrawler recording 4\nseed 42\ncommand-line \"zoom \"\n{idle:2}a{up}");
  // The loop has no exit of its own; the helper returns once the remaining eight polls have used
  // up the script.
  EXPECT_TRUE(testing_support::runs_until_script_ends([&] {
    for (;;) platform::inkey(sm.m());
  }));
  // finish writes what is still held back: the four empty polls at the end, which no later key has
  // pushed out, and the check of the state they leave.
  ASSERT_TRUE(recorder.finish(sm.m()));
  const std::string text = testing_support::read_text_file(path);
  std::filesystem::remove(path);
  // The space key is spelled {code:32}, so these key lines have no blank in them. In format 4 a
  // word followed by a blank is read as a keyword line, as the refusal of "note x" below shows.
  EXPECT_EQ(text,
            "ironpitbrawler recording 4\nseed 42\ncommand-line \"zoom \"\n"
            "{idle:2}a{up}\n" +
                check + "{idle:1}{code:32}{{{enter}\n" + check + "{idle:4}\n" + check);

  const host::Recording r = parse_recording(text);
  EXPECT_EQ(r.seed, 42u);
  EXPECT_EQ(r.command_line, "zoom ");
  // Each check sits at the poll after its line's last one; the last at the session's end.
  ASSERT_EQ(r.checks.size(), 3u);
  // Running totals over the key lines: 2 empty + a + up = 4, then 1 empty + 3 keys = 8, then 4
  // empty = 12.
  const std::uint64_t check_polls[] = {4, 8, 12};
  // These are the numbers of the key lines, not of the check lines: after three header lines the
  // keys stand on 4, 6 and 8 and their checks on 5, 7 and 9.
  const int check_lines[] = {4, 6, 8};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r.checks[i].polls, check_polls[i]) << i;
    EXPECT_EQ(r.checks[i].line, check_lines[i]) << i;
    EXPECT_EQ(r.checks[i].state, host::row_state_check(sm.m())) << i;
    EXPECT_EQ(r.checks[i].hash, host::CheckHash::rows) << i;
  }
  const auto& steps = r.steps;
  // The file splits the keys into lines and spells the space differently from the script, yet both
  // must parse to the same steps.
  const auto expected = platform::parse_key_script("{idle:2}a{up}{idle} {{{enter}{idle:4}");
  ASSERT_EQ(steps.size(), expected.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].key, expected[i].key) << i;
    EXPECT_EQ(steps[i].idle, expected[i].idle) << i;
  }
}

// The command line is stored in key script notation, so braces, quotes, control bytes, bytes above
// 127 and blanks at either end have to come back unchanged. The text is a bare header, which also
// shows that a recording without key lines is accepted.
TEST(Recording, CommandLinesSurviveTheRoundTripByteForByte) {
  for (const std::string line : {"", "zoom ", "  ZOOM", "a{b}\"c\"", "\xE9\x01\t x", "{{"}) {
    const host::Recording r = parse_recording(host::recording_start(7, line));
    EXPECT_EQ(r.command_line, line);
    EXPECT_EQ(r.seed, 7u);
    EXPECT_TRUE(r.steps.empty());
  }
}

// The carriage return belongs to the line end: taken as a key, the one after d would add a third
// step to the idle run and the d. The seed is the largest allowed, 2^24 - 1; the next number is
// refused in the test below.
TEST(Recording, AcceptsWindowsLineEnds) {
  const auto r = parse_recording(
      "ironpitbrawler recording 1\r\nseed 16777215\r\ncommand-line \"\"\r\n{idle:3}d\r\n");
  EXPECT_EQ(r.seed, 16777215u);
  EXPECT_EQ(r.command_line, "");
  EXPECT_EQ(r.steps.size(), 2u);
}

TEST(Recording, RefusesWhatIsNotARecordingAndNamesTheLine) {
  const struct {
    std::string text;
    // The start of the expected message, not necessarily the whole of it, so a case can stop after
    // the part it is about.
    std::string message;
  } cases[] = {
      {"", "line 1: not a recording"},
      {"ironpitbrawler recording 5\nseed 1\ncommand-line \"\"\n", "line 1: not a recording"},
      {"ironpitbrawler recording 2\nseed 1\ncommand-line \"\"\n", "line 1: not a recording"},
      {"ironpitbrawler recording 1\n", "line 2: the recording ends before its seed"},
      {"ironpitbrawler recording 1\nseed\ncommand-line \"\"\n", "line 2: expected 'seed N'"},
      {"ironpitbrawler recording 1\nseed -1\ncommand-line \"\"\n", "line 2: the seed must be"},
      {"ironpitbrawler recording 1\nseed 16777216\ncommand-line \"\"\n",
       "line 2: the seed must be"},
      {"ironpitbrawler recording 1\nseed 12x\ncommand-line \"\"\n", "line 2: the seed must be"},
      {"ironpitbrawler recording 1\nseed 1\n",
       "line 3: the recording ends before its command line"},
      {"ironpitbrawler recording 1\nseed 1\ncommand-line zoom\n", "line 3: expected"},
      {"ironpitbrawler recording 1\nseed 1\ncommand-line \"\n", "line 3: expected"},
      {"ironpitbrawler recording 1\nseed 1\ncommand-line \"{up}\"\n",
       "line 3: the command line holds"},
      {"ironpitbrawler recording 1\nseed 1\ncommand-line \"{idle:2}\"\n",
       "line 3: the command line holds"},
      {"ironpitbrawler recording 1\nseed 1\ncommand-line \"{bogus}\"\n", "line 3: unknown key"},
      {header("ab\n{bogus}\n"), "line 5: unknown key script token {bogus}"},
      {header("{idle:100000001}\n"), "line 4: bad number"},
      {header("{idle:3\nd}\n"), "line 4: unclosed {"},
      {checked_header("ab\ncd\n"), "line 5: expected the check of the keys above"},
      {checked_header("ab\ncheck seed 00002A screen 0000000\n"), "line 5: expected the check"},
      {checked_header("ab\ncheck seed 1000000 screen 00000000\n"), "line 5: expected the check"},
      {checked_header("ab\ncheck seed 00002A screen 00000000 \n"), "line 5: expected the check"},
      // Hex digits only, of either case: the bytes beside 0-9, A-F and a-f, signs, "0x".
      {checked_header("ab\ncheck seed 00002: screen 00000000\n"), "line 5: expected the check"},
      {checked_header("ab\ncheck seed 00002A screen 0000000/\n"), "line 5: expected the check"},
      {checked_header("ab\ncheck seed 00002@ screen 00000000\n"), "line 5: expected the check"},
      {checked_header("ab\ncheck seed 00002G screen 00000000\n"), "line 5: expected the check"},
      {checked_header("ab\ncheck seed 00002` screen 00000000\n"), "line 5: expected the check"},
      {checked_header("ab\ncheck seed 00002g screen 00000000\n"), "line 5: expected the check"},
      {checked_header("ab\ncheck seed -0002A screen 00000000\n"), "line 5: expected the check"},
      {checked_header("ab\ncheck seed 0x002A screen 00000000\n"), "line 5: expected the check"},
      {checked_header("ab\ncheck seed 00002A screen +0000000\n"), "line 5: expected the check"},
      {checked_header("ab\ncheck seed 00002A screen 00000000\n{bogus}\n"), "line 6: unknown key"},
      // The rows' hash is format 4's.
      {checked_header("ab\ncheck seed 00002A rows 00000000\n"), "line 5: expected the check"},
      {"ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\nab\ncheck seed 00002A row "
       "00000000\n",
       "line 5: expected the check"},
      // Format 4's keyword lines: known ones in their place, well formed.
      {"ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\nnote x\nab\n",
       "line 4: expected a key line, not a header line 'note'"},
      {"ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\ncomforts\x1b[2J x\n",
       "line 4: expected a key line, not a header line 'comforts\\x1B[2J'"},
      {"ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\ncomforts arrows,bogus\n",
       "line 4: there is no comfort 'bogus'"},
      {"ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\ncomforts arrows,arrows\n",
       "line 4: the comfort arrows is named twice"},
      {"ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\ncomforts on\n",
       "line 4: there is no comfort 'on'"},
      {"ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\ncomforts \n",
       "line 4: no comfort named"},
      {"ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\ncomforts arrows\ncomforts "
       "match-end\n",
       "line 5: the header line 'comforts ...' is out of its place"},
      // The computer's seats and level, as --computer and --level name them.
      {"ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\ncomputer 3 level 2\n",
       "line 4: expected 'computer 1|2|both level 1|2|3', not 'computer 3 level 2'"},
      {"ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\ncomputer 2\n",
       "line 4: expected 'computer 1|2|both level 1|2|3'"},
      {"ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\ncomputer 2 level 4\n",
       "line 4: expected 'computer 1|2|both level 1|2|3'"},
      {"ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\ncomputer 2 level 22\n",
       "line 4: expected 'computer 1|2|both level 1|2|3'"},
      {"ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\ncomputer both level 2 \n",
       "line 4: expected 'computer 1|2|both level 1|2|3'"},
      {"ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\ncomputer  2 level 2\n",
       "line 4: expected 'computer 1|2|both level 1|2|3'"},
      {"ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\ncomputer 2 level\x1b[2J\n",
       "line 4: expected 'computer 1|2|both level 1|2|3', not 'computer 2 level\\x1B[2J'"},
      {"ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\ncomputer 1 level 1\ncomforts "
       "arrows\n",
       "line 5: the header line 'comforts ...' is out of its place"},
      {"ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\ncomputer 1 level 1\ncomputer "
       "2 level 1\n",
       "line 5: the header line 'computer ...' is out of its place"},
      // Format 3 has no keyword lines: a blank there is a key.
      {"ironpitbrawler recording 3\nseed 1\ncommand-line \"\"\ncomforts arrows\nab\n",
       "line 5: expected the check"},
  };
  for (const auto& c : cases) {
    try {
      parse_recording(c.text);
      // Reached when the reader took the text. ADD_FAILURE records the failure without leaving the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const RecordingError& e) {
      // rfind with position 0 matches at the start of the message or nowhere, which makes this a
      // test for a prefix.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

// Writes headers with and without a comforts line and reads them back. The line is left out when
// no comfort is on, so the reader has to take its absence to mean none.
TEST(Recording, Format4NamesTheComfortsOnRightAfterTheCommandLine) {
  // None on: no comforts line, and the header reads back as it was written.
  EXPECT_EQ(host::recording_start(7, "zoom"),
            "ironpitbrawler recording 4\nseed 7\ncommand-line \"zoom\"\n");
  const platform::Comforts some{.players_on_top = true, .arrows = true};
  const std::string start = host::recording_start(7, "zoom", some);
  EXPECT_EQ(start,
            "ironpitbrawler recording 4\nseed 7\ncommand-line \"zoom\"\n"
            "comforts players-on-top,arrows\n");
  EXPECT_EQ(parse_recording(host::recording_start(7, "", platform::all_comforts)).comforts,
            platform::all_comforts);
  // The key lines come after it, numbered from there; the header's bytes include it.
  const std::string text = start + "ab\n" + host::check_line({1, 2}) + "\n{bogus}\n";
  const host::RecordingPrefix p = host::parse_recording_prefix(text);
  EXPECT_EQ(p.recording.comforts, some);
  // A byte offset just past the last header line, here the comforts, which is where the key lines
  // begin.
  EXPECT_EQ(p.recording.header_end, start.size());
  ASSERT_EQ(p.recording.checks.size(), 1u);
  EXPECT_EQ(p.recording.checks[0].line, 5);
  EXPECT_EQ(p.damage.rfind("line 7: unknown key", 0), 0u) << p.damage;
  // A session without keys: its summary follows the comforts.
  const host::Recording empty =
      parse_recording(start + "summary matches 0 keys 0 wins 0 0 names \"\" \"\"\n");
  // The summary is taken neither for a header line nor for keys: the header still ends where the
  // comforts line does.
  EXPECT_EQ(empty.comforts, some);
  EXPECT_EQ(empty.header_end, start.size());
  // Formats 1 and 3 have none.
  EXPECT_FALSE(parse_recording(checked_header("ab\n")).comforts.any());
  EXPECT_FALSE(parse_recording(header("ab\n")).comforts.any());
}

TEST(Recording, Format4NamesTheComputerAfterTheComforts) {
  const host::RecordedComputer two{.player_two = true, .level = 3};
  const platform::Comforts some{.arrows = true};
  const std::string start = host::recording_start(7, "zoom", some, two);
  EXPECT_EQ(start,
            "ironpitbrawler recording 4\nseed 7\ncommand-line \"zoom\"\n"
            "comforts arrows\ncomputer 2 level 3\n");
  const host::Recording r = parse_recording(start + "ab\n" + host::check_line({1, 2}) + "\n");
  EXPECT_EQ(r.computer, two);
  EXPECT_EQ(r.comforts, some);
  EXPECT_EQ(r.header_end, start.size());
  ASSERT_EQ(r.checks.size(), 1u);
  EXPECT_EQ(r.checks[0].line, 6);
  // The header alone, read from a file's first bytes, its key lines cut anywhere.
  EXPECT_EQ(host::parse_recording_header(start + "a").computer, two);
  // Each seat word, without comforts; none named: no line, and no computer read.
  for (const host::RecordedComputer c :
       {host::RecordedComputer{.player_one = true, .level = 1},
        host::RecordedComputer{.player_one = true, .player_two = true, .level = 2}})
    EXPECT_EQ(parse_recording(host::recording_start(1, "", {}, c)).computer, c);
  // A level without a seat means that no computer plays, so it leaves no trace in the header.
  EXPECT_EQ(host::recording_start(1, "", {}, host::RecordedComputer{.level = 3}),
            host::recording_start(1, ""));
  EXPECT_FALSE(parse_recording(host::recording_start(1, "")).computer.any());
}

// The same two arguments must give the same seed, so continuing one file twice from the same poll
// brings the same computer, while one poll more or another recorded seed gives a different one.
TEST(Recording, AContinuedComputerIsSeededFromTheFileAlone) {
  const std::uint32_t a = host::continued_computer_seed(4711, 1000);
  EXPECT_EQ(a, host::continued_computer_seed(4711, 1000));
  EXPECT_NE(a, host::continued_computer_seed(4711, 1001));
  EXPECT_NE(a, host::continued_computer_seed(4712, 1000));
  // The result must stay below the generator's modulus even for the largest seed and the largest
  // 64-bit poll count, where a plain sum of the two would wrap around.
  for (std::uint64_t polls : {0ull, 1ull, ~0ull})
    EXPECT_LT(host::continued_computer_seed(16777215, polls), platform::seed_modulus);
}

// read_recording and the Recorder's constructor both throw when the file cannot be opened. For a
// file that opens but does not parse, the path goes in front of the reader's own message, giving
// path, line and cause.
TEST(Recording, FilesThatCannotBeReadOrWrittenAreNamed) {
  try {
    host::read_recording("/nonexistent/session.rec");
    ADD_FAILURE();
  } catch (const RecordingError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/session.rec"), std::string::npos);
  }
  EXPECT_THROW(Recorder("/nonexistent/dir/session.rec"), RecordingError);

  // The stream below gets a block of its own so that the file is closed, and its bytes written
  // out, before it is read.
  const auto path = temp_file("bad.rec");
  { std::ofstream(path) << header("{f13}\n"); }
  try {
    host::read_recording(path.string());
    ADD_FAILURE();
  } catch (const RecordingError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(path.string() + ": line 4: ", 0), 0u) << e.what();
  }
  std::filesystem::remove(path);
}

// Polls the recorder directly, without a front end. A run of keys with no empty poll in it is cut
// at 72 characters, and the cut closes the line as usual, with a check: 100 keys make lines of 72
// and 28.
TEST(Recorder, ABurstOfKeysIsFoldedIntoLinesOfReadableWidth) {
  const auto path = temp_file("burst.rec");
  Recorder recorder(path.string());
  recorder.start(1, "");
  const auto m = std::make_unique<platform::Machine>();
  for (int i = 0; i < 100; ++i) recorder.poll(*m, "x");
  // The empty poll ends the line of 28 and begins a new one, which finish then writes as {idle:1};
  // so three checks come out in all.
  recorder.poll(*m, {});
  ASSERT_TRUE(recorder.finish(*m));
  const std::string text = testing_support::read_text_file(path);
  std::filesystem::remove(path);
  const std::string check =
      host::check_line(host::row_state_check(*m), host::CheckHash::rows) + "\n";
  EXPECT_EQ(text, "ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\n" + std::string(72, 'x') +
                      "\n" + check + std::string(28, 'x') + "\n" + check + "{idle:1}\n" + check);
}

// Checks are written with the seed padded to six hex digits and the hash to eight, in capitals,
// but read in either case. At the end of the test a last key line without a check is accepted,
// while the same gap before another key line is refused above.
TEST(Recording, ChecksReadBackAsWritten) {
  EXPECT_EQ(host::check_line({0x2A, 0xDEADBEEF}), "check seed 00002A screen DEADBEEF");
  const auto r = parse_recording(checked_header("d\n" + host::check_line({0xFFFFFF, 7}) +
                                                "\n{idle:3}\ncheck seed abcdef screen 09afAF0f\n"));
  ASSERT_EQ(r.checks.size(), 2u);
  EXPECT_EQ(r.checks[0].state, (host::StateCheck{0xFFFFFF, 7}));
  EXPECT_EQ(r.checks[1].state, (host::StateCheck{0xABCDEF, 0x09AFAF0F}));
  // One poll for d and three empty ones. The check lines themselves add no polls and, as the next
  // line shows, no steps.
  EXPECT_EQ(r.checks[1].polls, 4u);
  EXPECT_EQ(r.steps, platform::parse_key_script("d{idle:3}"));
  // Format 4 reads both hashes, each line naming its own.
  const auto both = parse_recording(
      "ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\nd\ncheck seed 000001 screen "
      "00000002\ne\ncheck seed 000003 rows 00000004\n");
  ASSERT_EQ(both.checks.size(), 2u);
  EXPECT_EQ(both.format, 4);
  // check_line names the screen hash unless rows is asked for; the reader keeps with each check
  // which of the two its line named.
  EXPECT_EQ(both.checks[0].hash, host::CheckHash::screen);
  EXPECT_EQ(both.checks[1].hash, host::CheckHash::rows);
  EXPECT_EQ(both.checks[1].state, (host::StateCheck{3, 4}));
  EXPECT_EQ(host::check_line({3, 4}, host::CheckHash::rows), "check seed 000003 rows 00000004");
  // A session cut off while its last line was written still plays.
  EXPECT_EQ(
      parse_recording(checked_header("d\n" + host::check_line({1, 2}) + "\nef\n")).checks.size(),
      1u);
}

// Compares the checks of machines that differ in a single thing. What counts depends on the mode:
// text cells matter in text mode and are left out in graphics mode, where the graphics memory
// takes their place.
TEST(StateCheck, SeesTheGeneratorTheCellsTheCursorAndTheGraphicsMemory) {
  const auto base = std::make_unique<platform::Machine>();
  const host::StateCheck blank = host::state_check(*base);
  for (const auto& c : testing_support::machine_changes) {
    // A new machine for every change, so that one change can neither hide nor cause the difference
    // expected from another.
    auto m = std::make_unique<platform::Machine>();
    c.apply(*m);
    EXPECT_NE(host::state_check(*m), blank) << c.change;
  }
  auto graphics = std::make_unique<platform::Machine>();
  graphics->mode = platform::ScreenMode::graphics;
  // Taken after the switch to graphics mode, so the mode itself plays no part in the comparisons
  // that follow.
  const host::StateCheck before = host::state_check(*graphics);
  graphics->text.at(1, 1).glyph = 'x';  // the text cells are not shown in graphics mode
  EXPECT_EQ(host::state_check(*graphics), before);
  // Offset 16383 is far from the start of the memory, so hashing just its first part would not
  // pass.
  graphics->graphics.memory[0x3FFF] = 1;
  EXPECT_NE(host::state_check(*graphics), before);
}

// Gives the checker a list of checks made by hand and polls it without a front end. A check for n
// polls is compared when the poll after them arrives; the one at the end is left to finish, as no
// further poll comes.
TEST(ReplayChecker, NamesTheFirstLineWhoseCheckDiffers) {
  auto m = std::make_unique<platform::Machine>();
  const host::StateCheck blank = host::state_check(*m);
  host::StateCheck other = blank;
  // One flipped bit of the seed, with the hash left alone, is enough to make the two states
  // unequal.
  other.seed ^= 1;
  // Checks at polls 1 and 3 (lines 4 and 6), and one at the end (line 8).
  auto checker = [&](host::StateCheck second) {
    // Each entry holds the number of polls before the check, the number of its key line and the
    // recorded state, in that order; the tests vary the state of the second.
    return host::ReplayChecker("s.rec", {{1, 4, blank}, {3, 6, second}, {5, 8, blank}});
  };
  host::ReplayChecker agreeing = checker(blank);
  for (int i = 0; i < 5; ++i) agreeing.poll(*m, {});
  // The false says that the user did not leave early, so a check still waiting for its poll would
  // count as a divergence here.
  agreeing.finish(*m, false);
  EXPECT_EQ(agreeing.divergence(), "");

  host::ReplayChecker differing = checker(other);
  int polls = 0;
  try {
    // poll throws at the differing check, which skips the increment, so polls keeps the number of
    // polls that went through: 3, the count the check was given.
    for (; polls < 5; ++polls) differing.poll(*m, {});
    ADD_FAILURE() << "the replay went on past a differing check";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 1);
  }
  EXPECT_EQ(polls, 3) << "stopped at the poll the check belongs to";
  EXPECT_EQ(differing.divergence().rfind("s.rec line 6: the replay differs from the recording", 0),
            0u)
      << differing.divergence();
  // substr(6) drops the word "check" and its blank, so the message shows both states in the file's
  // own notation, the recorded one first.
  EXPECT_NE(differing.divergence().find("(recorded " + host::check_line(other).substr(6) +
                                        ", replayed " + host::check_line(blank).substr(6) + ")"),
            std::string::npos)
      << differing.divergence();

  // Ending before a check: a divergence, unless the user left.
  for (const bool user_left : {false, true}) {
    host::ReplayChecker short_replay = checker(blank);
    for (int i = 0; i < 2; ++i) short_replay.poll(*m, {});
    short_replay.finish(*m, user_left);
    EXPECT_EQ(
        short_replay.divergence(),
        user_left ? "" : "s.rec line 6: the replay ended before the keys of this line were played");
  }
}

// Summary lines come back as they were written, whatever the names hold; one that is
// not whole is no summary.
TEST(Recording, SummaryLinesKeepEveryByteOfTheNames) {
  // The names hold what could break a quoted field: quotes, braces, a blank at the end, an escape
  // byte and a byte above 127. Both may also be empty.
  const host::SessionSummary cases[] = {
      {.keys = 0, .matches = 0, .names = {"", ""}, .wins = {0, 0}},
      {.keys = 52452, .matches = 412, .names = {"Ann", "Bob"}, .wins = {2, 410}},
      {.keys = 7, .matches = 1, .names = {"a \"b\" c", "{x}\x1b\xe1 "}, .wins = {1, 0}},
  };
  for (const auto& s : cases) {
    const std::string line = host::summary_line(s);
    // The escape byte must be written in another notation, so that printing the line sends no raw
    // one to a terminal.
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    EXPECT_EQ(host::parse_summary_line(line), s) << line;
    // Without its closing quote the line is refused, so a summary cut off there is not read as one
    // with a shorter name.
    EXPECT_FALSE(host::parse_summary_line(line.substr(0, line.size() - 1))) << line;
  }
  EXPECT_FALSE(host::parse_summary_line("summary matches -1 keys 0 wins 0 0 names \"\" \"\""));
  EXPECT_FALSE(host::parse_summary_line("summary of nothing"));
}

// Names and file text in messages: control bytes escaped, whole UTF-8 kept.
TEST(QuotedText, ControlBytesAreEscapedAndTextStaysReadable) {
  // Some literals below are split because a hex escape takes in every hex digit that follows it:
  // \x9b directly before 31m would be read as one longer number.
  const struct {
    // A backslash in the text is kept as it is, so the result is meant for reading and cannot
    // always be turned back into the original bytes.
    std::string text, escaped;
  } cases[] = {
      {"/home/ann/sessions/2025.rec", "/home/ann/sessions/2025.rec"},
      {"\x1b]2;title\x1b\\\x1b[2J", "\\x1B]2;title\\x1B\\\\x1B[2J"},
      {"tab\tnew\nline\x7f", "tab\\x09new\\x0Aline\\x7F"},
      {"caf\xc3\xa9 \xe2\x95\x92", "caf\xc3\xa9 \xe2\x95\x92"},  // UTF-8 stays
      {"\xc2\x9b"
       "31m",
       "\\xC2\\x9B31m"},  // a C1 control
      {"\x9b"
       "31m \xc3",
       "\\x9B31m \\xC3"},  // bytes of no whole sequence
  };
  for (const auto& c : cases) EXPECT_EQ(host::escaped(c.text), c.escaped) << c.text;
  EXPECT_EQ(host::quoted("a\x1b"), "'a\\x1B'");
}
