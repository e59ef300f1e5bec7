// Recordings: what the recorder writes for a machine's key polls, and the strict reader.
#include "host/recording.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "harness.hpp"
#include "program_runner.hpp"

using host::parse_recording;
using host::Recorder;
using host::RecordingError;

namespace {

std::filesystem::path temp_file(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("ironpit-rec-" + std::to_string(::getpid()) + "-" + name);
}

std::string header(const std::string& rest) {
  return "ironpitbrawler recording 1\nseed 42\ncommand-line \"zoom\"\n" + rest;
}

}  // namespace

TEST(Recorder, WritesEachKeyAsItComesAfterTheEmptyPollsBeforeIt) {
  const auto path = temp_file("polls.rec");
  testing_support::ScriptedMachine sm("{idle:2}a{up}{idle} {{{enter}{idle:4}");
  Recorder recorder(path.string());
  recorder.start(42, "zoom ");
  sm.m().recorder = &recorder;
  int polls = 0;
  EXPECT_TRUE(testing_support::runs_until_script_ends([&] {
    for (;;) {
      platform::inkey(sm.m());
      // Each key is on disk as soon as it is polled; the empty polls wait for a key.
      if (++polls == 4) {
        EXPECT_EQ(testing_support::read_text_file(path),
                  "ironpitbrawler recording 1\nseed 42\ncommand-line \"zoom \"\n{idle:2}a{up}");
      }
    }
  }));
  ASSERT_TRUE(recorder.finish());
  const std::string text = testing_support::read_text_file(path);
  std::filesystem::remove(path);
  EXPECT_EQ(text,
            "ironpitbrawler recording 1\nseed 42\ncommand-line \"zoom \"\n"
            "{idle:2}a{up}\n{idle:1}{code:32}{{{enter}\n{idle:4}\n");

  const host::Recording r = parse_recording(text);
  EXPECT_EQ(r.seed, 42u);
  EXPECT_EQ(r.command_line, "zoom ");
  const auto steps = platform::parse_key_script(r.keys);
  const auto expected = platform::parse_key_script("{idle:2}a{up}{idle} {{{enter}{idle:4}");
  ASSERT_EQ(steps.size(), expected.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].key, expected[i].key) << i;
    EXPECT_EQ(steps[i].idle, expected[i].idle) << i;
  }
}

TEST(Recording, CommandLinesSurviveTheRoundTripByteForByte) {
  for (const std::string line : {"", "zoom ", "  ZOOM", "a{b}\"c\"", "\xE9\x01\t x", "{{"}) {
    const host::Recording r = parse_recording(host::recording_start(7, line));
    EXPECT_EQ(r.command_line, line);
    EXPECT_EQ(r.seed, 7u);
    EXPECT_EQ(r.keys, "");
  }
}

TEST(Recording, AcceptsWindowsLineEnds) {
  const auto r = parse_recording(
      "ironpitbrawler recording 1\r\nseed 16777215\r\ncommand-line \"\"\r\n{idle:3}d\r\n");
  EXPECT_EQ(r.seed, 16777215u);
  EXPECT_EQ(r.command_line, "");
  EXPECT_EQ(platform::parse_key_script(r.keys).size(), 2u);
}

TEST(Recording, RefusesWhatIsNotARecordingAndNamesTheLine) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "line 1: not a recording"},
      {"ironpitbrawler recording 2\nseed 1\ncommand-line \"\"\n", "line 1: not a recording"},
      {"ironpitbrawler recording 1\n", "line 2: the recording ends before its seed"},
      {"ironpitbrawler recording 1\nseed\ncommand-line \"\"\n", "line 2: expected 'seed N'"},
      {"ironpitbrawler recording 1\nseed -1\ncommand-line \"\"\n", "line 2: the seed must be"},
      {"ironpitbrawler recording 1\nseed 16777216\ncommand-line \"\"\n", "line 2: the seed must be"},
      {"ironpitbrawler recording 1\nseed 12x\ncommand-line \"\"\n", "line 2: the seed must be"},
      {"ironpitbrawler recording 1\nseed 1\n", "line 3: the recording ends before its command line"},
      {"ironpitbrawler recording 1\nseed 1\ncommand-line zoom\n", "line 3: expected"},
      {"ironpitbrawler recording 1\nseed 1\ncommand-line \"\n", "line 3: expected"},
      {"ironpitbrawler recording 1\nseed 1\ncommand-line \"{up}\"\n", "line 3: the command line holds"},
      {"ironpitbrawler recording 1\nseed 1\ncommand-line \"{idle:2}\"\n", "line 3: the command line holds"},
      {"ironpitbrawler recording 1\nseed 1\ncommand-line \"{bogus}\"\n", "line 3: unknown key"},
      {header("ab\n{bogus}\n"), "line 5: unknown key script token {bogus}"},
      {header("{idle:100000001}\n"), "line 4: bad number"},
      {header("{idle:3\nd}\n"), "line 4: unclosed {"},
  };
  for (const auto& c : cases) {
    try {
      parse_recording(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const RecordingError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST(Recording, FilesThatCannotBeReadOrWrittenAreNamed) {
  try {
    host::read_recording("/nonexistent/session.rec");
    ADD_FAILURE();
  } catch (const RecordingError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/session.rec"), std::string::npos);
  }
  EXPECT_THROW(Recorder("/nonexistent/dir/session.rec"), RecordingError);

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

TEST(Recorder, ABurstOfKeysIsFoldedIntoLinesOfReadableWidth) {
  const auto path = temp_file("burst.rec");
  Recorder recorder(path.string());
  recorder.start(1, "");
  for (int i = 0; i < 100; ++i) recorder.poll("x");
  recorder.poll({});
  ASSERT_TRUE(recorder.finish());
  const std::string text = testing_support::read_text_file(path);
  std::filesystem::remove(path);
  EXPECT_EQ(text, "ironpitbrawler recording 1\nseed 1\ncommand-line \"\"\n" + std::string(72, 'x') +
                      "\n" + std::string(28, 'x') + "\n{idle:1}\n");
}
