// The command line: which options stand alone, which need a value, and what each sets.
// (This test program links the headless front end alone; each front end's own options
// are tested with it.)
#include "host/options.hpp"

#include <gtest/gtest.h>

#include <string>

using host::Options;
using host::OptionsError;
using host::parse_options;

namespace {

// The message parse_options refuses an argument with, or "" when it takes it.
std::string refusal(const std::string& arg) {
  try {
    parse_options({arg});
  } catch (const OptionsError& e) {
    return e.what();
  }
  return "";
}

TEST(Options, FlagsRefuseAValueAndValueOptionsRefuseToGoWithout) {
  for (const std::string flag : {"--help", "--version", "--headless"}) {
    EXPECT_EQ(refusal(flag), "") << flag;
    for (const std::string value : {"=yes", "=1", "="})
      EXPECT_EQ(refusal(flag + value), flag + " takes no value") << flag + value;
  }
  for (const std::string option : {"--frontend", "--seed", "--pace", "--keys", "--keys-file",
                                   "--dump-screen", "--data-dir", "--record", "--replay"})
    EXPECT_EQ(refusal(option), option + " needs a value: " + option + "=...") << option;
  EXPECT_EQ(refusal("--fast"), "unknown option --fast (see --help)");
  EXPECT_EQ(refusal("--fast=1"), "unknown option --fast (see --help)");
}

TEST(Options, WhatEachOptionSets) {
  const Options o =
      parse_options({"--headless", "--seed=16777215", "--pace=0", "--keys=ab", "--keys={enter}",
                     "--dump-screen=d.txt", "--data-dir=.", "--record=r.rec", "--help", "--version",
                     "zoom", "--", "--window", "x"});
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

}  // namespace
