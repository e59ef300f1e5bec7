// The real program, headless: the command line, key scripts and the screen dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/program_runner.hpp"

using testing_support::read_text_file;
using testing_support::run_program;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The character in a 1-based column of a dump line (UTF-8).
std::string column(const std::string& line, int col) {
  std::size_t i = 0;
  for (int c = 1;; ++c) {
    std::size_t n = 1;
    while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
    if (c == col || i >= line.size()) return line.substr(i, n);
    i += n;
  }
}

std::filesystem::path temp_file(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("ironpit-" + std::to_string(::getpid()) + "-" + name);
}

}  // namespace

TEST(Program, AScriptedMatchIsDumpedAndEndsWithExitCodeZero) {
  const auto dump = temp_file("dump.txt");
  // The menu's play entry, both names and colours by default, no stat points spent.
  const auto run = run_program({"--headless", "--seed=1",
                                "--keys={enter}{enter}{enter}{enter}{enter}"
                                "{enter}{enter}{enter}{enter}{enter}{enter}{idle:3}ddss",
                                "--dump-screen=" + dump.string(), "zoom"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const auto lines = lines_of(read_text_file(dump));
  std::filesystem::remove(dump);
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0].rfind("text 80x25 cursor ", 0), 0u);
  EXPECT_EQ(lines[26], "attributes");
  // Player one has moved two squares east and two south, from (2, 2) to (4, 4).
  EXPECT_EQ(column(lines[4], 4), "\u263A");
  EXPECT_NE(column(lines[2], 2), "\u263A");
  // The last screen is echoed as plain text on standard output.
  EXPECT_NE(run.out.find("\u263A"), std::string::npos);
}

TEST(Program, BadCommandLinesAreReportedBeforeTheGameStarts) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--headless", "--keys={bogus}"},
        std::vector<std::string>{"--headless", "--seed=16777216"},
        std::vector<std::string>{"--frobnicate"}, std::vector<std::string>{"--headless=yes"},
        std::vector<std::string>{"--headless", "--aspect=1"},
        std::vector<std::string>{"--headless", "--keys-file=/nonexistent/keys"}}) {
    const auto run = run_program(args);
    EXPECT_EQ(run.exit_code, 2) << args.back();
    EXPECT_NE(run.err.find("ironpitbrawler: "), std::string::npos) << args.back();
    EXPECT_EQ(run.out, "") << args.back();
  }
}

TEST(Program, HelpAndVersion) {
  const std::string help = run_program({"--help"}).out;
  EXPECT_EQ(help.rfind("Usage: ironpitbrawler", 0), 0u) << help;
  // Every option on one 80x24 screen, the front ends' own included.
  std::istringstream lines(help);
  int rows = 0;
  for (std::string line; std::getline(lines, line); ++rows) EXPECT_LT(line.size(), 80u) << line;
  EXPECT_LE(rows, 24) << help;
  EXPECT_EQ(run_program({"--version"}).out, "ironpitbrawler 1.0\n");
}

TEST(Program, KeysFileAndSeedGiveTheSameRunTwice) {
  // Into a match, whose arena the seed lays out; the file's line ends are no keys.
  const std::string script =
      "{enter}{enter}{enter}{enter}{enter}2{enter}2{enter}{idle:2}ddss88{idle}44";
  const auto keys = temp_file("keys.txt");
  {
    std::ofstream(keys) << "{enter}{enter}{enter}{enter}{enter}\n2{enter}2{enter}\n"
                           "{idle:2}dd\nss\n88{idle}44\n";
  }
  const auto run = [&](const char* seed) {
    return run_program({"--headless", seed, "--keys-file=" + keys.string(), "zoom"});
  };
  const auto a = run("--seed=77");
  const auto b = run("--seed=77");
  const auto other_seed = run("--seed=78");
  std::filesystem::remove(keys);
  const auto typed = run_program({"--headless", "--seed=77", "--keys=" + script, "zoom"});
  EXPECT_EQ(a.exit_code, 0) << a.err;
  EXPECT_NE(a.out.find("GAMES COMPLETED: 0"), std::string::npos) << "not in a match:\n" << a.out;
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.out, typed.out);
  EXPECT_NE(a.out, other_seed.out);
}
