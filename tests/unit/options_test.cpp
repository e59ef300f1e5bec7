// The command line: which options stand alone, which need a value, and what each sets.
// (This test program links the headless front end alone; each front end's own options
// are tested with it.)
#include "host/command_line/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using host::Options;
using host::OptionsError;
using host::parse_options;

namespace {

// The message parse_options refuses an argument with, or "" when it takes it.
std::string refusal(const std::string& arg) {
  try {
    // The argument is parsed alone, so rules between options cannot be the cause of a refusal. An
    // exception of another type is not caught here and fails the test.
    parse_options({arg});
  } catch (const OptionsError& e) {
    return e.what();
  }
  return "";
}

TEST(Options, FlagsRefuseAValueAndValueOptionsRefuseToGoWithout) {
  for (const std::string flag : {"--help", "--version", "--headless"}) {
    EXPECT_EQ(refusal(flag), "") << flag;
    // A bare "=" counts as a value too, even with nothing after it.
    for (const std::string value : {"=yes", "=1", "="})
      EXPECT_EQ(refusal(flag + value), flag + " takes no value") << flag + value;
  }
  for (const std::string option : {"--frontend", "--seed", "--pace", "--keys", "--keys-file",
                                   "--dump-screen", "--data-dir", "--record", "--replay"})
    EXPECT_EQ(refusal(option), option + " needs a value: " + option + "=...") << option;
  // The message names the option without its value, so both spellings get the same text.
  EXPECT_EQ(refusal("--fast"), "unknown option --fast (see --help)");
  EXPECT_EQ(refusal("--fast=1"), "unknown option --fast (see --help)");
}

TEST(Options, WhatEachOptionSets) {
  // The two --keys options add up in the order given. The plain words on both sides of "--" form
  // the command line, while "--" itself is dropped.
  const Options o =
      parse_options({"--headless", "--seed=16777215", "--pace=0", "--keys=ab", "--keys={enter}",
                     "--dump-screen=d.txt", "--data-dir=.", "--record=r.rec", "--help", "--version",
                     "zoom", "--", "--window", "x"});
  // --headless is a short way to choose this front end; no --frontend is given above.
  EXPECT_EQ(o.frontend, "headless");
  EXPECT_EQ(o.seed, 16777215u);
  EXPECT_EQ(o.pace, 0);
  EXPECT_EQ(o.keys, platform::parse_key_script("ab{enter}"));
  EXPECT_EQ(o.dump_screen, "d.txt");
  EXPECT_EQ(o.data_dir, ".");
  EXPECT_EQ(o.record, "r.rec");
  EXPECT_TRUE(o.help && o.version);
  EXPECT_EQ(o.command_line, "zoom --window x") << "after --, options are words";
  EXPECT_EQ(parse_options({}).frontend, "") << "the automatic choice";
}

TEST(Options, RulesAcrossOptions) {
  struct Case {
    std::vector<std::string> args;
    // The exact message, so a change of wording in the parser has to be made here as well.
    std::string refusal;  // "": taken
  };
  const std::string continue_alone =
      "--continue takes the seed, the command line, the comforts and the recording from the "
      "session; give no --replay, --record, --seed, --comforts or words with it";
  const std::string replay_alone =
      "--replay takes the seed, the command line and the comforts from the recording; give "
      "no --seed, --comforts or words with it";
  // A word counts even when it is empty, and after "--" the text --seed=1 is a word as well; both
  // are refused beside --continue. When --continue and --replay meet, the message is the one for
  // --continue. --save, --keys, --continue and --headless may be repeated, but --save with
  // --no-save is refused in either order.
  const Case cases[] = {
      {{"--save", "--no-save"}, "--save and --no-save say opposite things; give one"},
      {{"--no-save", "--save", "--save"}, "--save and --no-save say opposite things; give one"},
      {{"--save", "--save"}, ""},
      {{"--continue", "--seed=1"}, continue_alone},
      {{"--continue=x.rec", "--record=r.rec"}, continue_alone},
      {{"--continue", "--replay=r.rec"}, continue_alone},
      {{"--continue", "zoom"}, continue_alone},
      {{"--continue", ""}, continue_alone},
      {{"--continue", "--", "--seed=1"}, continue_alone},
      {{"--continue", "--no-save", "--keys=a", "--pace=0"}, ""},
      {{"--replay=r.rec", "--seed=1"}, replay_alone},
      {{"--replay=r.rec", "ZOOM"}, replay_alone},
      {{"--replay=r.rec", "--comforts"}, replay_alone},
      {{"--replay=r.rec", "--comforts=off"}, replay_alone},
      {{"--continue", "--comforts=arrows"}, continue_alone},
      {{"--comforts=arrows,bogus"},
       "--comforts: there is no comfort 'bogus' (there are players-on-top, match-end, "
       "any-case, arrows, shop-feedback; or on, off)"},
      {{"--comforts="}, "--comforts: no comfort named"},
      {{"--fullscreen=maybe"}, "--fullscreen is on or off, not 'maybe'"},
      {{"--fullscreen=off", "--comforts=on"}, ""},
      {{"--record=r.rec", "--seed=1", "zoom"}, ""},
      // One value kept, given twice; the options that add up, or where the last wins.
      {{"--seed=1", "--seed=1"}, "--seed is given twice"},
      {{"--record=a", "--record=b"}, "--record is given twice"},
      {{"--computer=1", "--computer=both"}, "--computer is given twice"},
      {{"--frontend=headless", "--frontend=headless"}, "--frontend is given twice"},
      {{"--keys=a", "--keys=b", "--continue", "--continue", "--headless", "--headless"}, ""},
      // The value is looked at once the option is known to be given once.
      {{"--seed=1", "--seed=x"}, "--seed is given twice"},
      {{"--seed=x"}, "--seed needs a whole number from 0 to 16777215, not 'x'"},
      {{"--continue="}, "--continue=FILE needs a file name"},
      {{"--data-dir="}, "--data-dir needs a folder name"},
      {{"--key-repeat=some"}, "--key-repeat is pc, each or host, not 'some'"},
      {{"--computer=3"}, "--computer is 1, 2 or both, not '3'"},
  };
  for (const Case& c : cases) {
    // Stays empty when the line is taken, which is what the rows with an empty refusal expect.
    std::string got;
    try {
      // This first pass opens no files, so the rows can name recordings that do not exist.
      host::parse_command_line(c.args);
    } catch (const OptionsError& e) {
      got = e.what();
    }
    // Used only to show the failing arguments in the test output.
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    EXPECT_EQ(got, c.refusal) << line;
  }
}

TEST(Options, TheFirstPassReadsNoFile) {
  // Files that are not there: the command line itself is right.
  const host::CommandLine c = host::parse_command_line(
      {"--keys=a", "--keys-file=/nonexistent/k", "--keys=b", "--replay=/nonexistent/r.rec",
       "--keymap=/nonexistent/m", "--data-dir=/nonexistent"});
  // --keys and --keys-file share one list in command line order, so typed and stored scripts can
  // be mixed. The middle entry holds just its file name at this point.
  ASSERT_EQ(c.keys.size(), 3u);
  EXPECT_EQ(c.keys[1].file, "/nonexistent/k");
  EXPECT_EQ(c.keys[2].steps, platform::parse_key_script("b"));
  // Opening the named files is left to this second step, so a missing file is reported here and a
  // wrong command line before it.
  EXPECT_THROW(host::read_named_files(c), OptionsError);
  const host::CommandLine resume = host::parse_command_line({"--continue=/nonexistent/s.rec"});
  // The name given to --continue is kept apart from the recording options and is also not opened
  // until the second pass.
  EXPECT_EQ(resume.options.resume_file, "/nonexistent/s.rec");
  EXPECT_THROW(host::read_named_files(resume), OptionsError) << "a session file not there";
}

TEST(Options, HelpShowsEveryOptionOfTheTable) {
  // A session layer's own lines (the room server's limits) with its option and --help.
  const std::string usage = host::usage_text(nullptr, true);
  const std::vector<std::string_view> names = host::option_names();
  // Guards the loop below, which would pass without checking anything if the table came back
  // empty.
  ASSERT_GT(names.size(), 15u);
  for (const std::string_view name : names) {
    bool shown = false;
    // Looks at one occurrence after another, because the first may be part of a longer name:
    // --keys is also found at the start of --keys-file.
    for (std::size_t at = usage.find(name); at != std::string::npos && !shown;
         at = usage.find(name, at + 1)) {
      // A match counts with a blank before it and one of the listed characters after it. In
      // --keys-file a "-" follows --keys, so that place is passed over. At the ends of the text a
      // line feed stands in for the neighbour: a name may close the text but not open it.
      const char before = at > 0 ? usage[at - 1] : '\n';
      const char after = at + name.size() < usage.size() ? usage[at + name.size()] : '\n';
      shown = before == ' ' && std::string_view("=[, \n").find(after) != std::string_view::npos;
    }
    EXPECT_TRUE(shown) << name << " is not in --help:\n" << usage;
  }
  // One screen: 25 lines of 80 columns at most.
  std::size_t lines = 0;
  // Lines are measured from one line feed to the next, without the line feed itself, so the help
  // text has to end with one.
  for (std::size_t start = 0; start < usage.size(); ++lines) {
    const std::size_t end = usage.find('\n', start);
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_LE(lines, 25u);
}

}  // namespace
