// The title screen's data files damaged in every common way: each run ends in the
// error handler's report (and names the file on standard error) or shows the title
// and goes on, never anything worse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "support/program_runner.hpp"

namespace fs = std::filesystem;
using testing_support::read_text_file;
using testing_support::run_program;

namespace {

enum class Damage { missing, empty, truncated, oversized, garbage, long_field, huge };

struct Case {
  const char* file;
  Damage damage;
  const char* expected;  // what the last screen must show
  const char* report;    // what standard error must say besides the beeps, or null
};

void write_damaged(const fs::path& dir, const Case& c) {
  for (const char* name : {"PITBRAWL.FNT", "PITBRAWL.PAT", "PITBRAWL.SCN"})
    fs::copy_file(fs::path(IRONPIT_TEST_DIR) / ".." / "data" / name, dir / name);
  const fs::path target = dir / c.file;
  const std::string good = read_text_file(target);
  std::string bad;
  switch (c.damage) {
    case Damage::missing: fs::remove(target); return;
    case Damage::empty: break;
    case Damage::truncated: bad = good.substr(0, good.size() / 2); break;
    case Damage::oversized: bad = good + std::string(200000, '1') + "\r\n"; break;
    case Damage::long_field:  // the first row far too long: it is cut, the rest loads
      bad = std::string(100000, '1') + good.substr(good.find('\r'));
      break;
    case Damage::huge:  // 2 GB (a sparse file): refused at once, never read
      fs::resize_file(target, std::uintmax_t{2} << 30);
      return;
    case Damage::garbage: {
      std::mt19937 rng(7);
      for (int i = 0; i < 20000; ++i) bad += static_cast<char>(rng() & 0xFF);
      break;
    }
  }
  std::ofstream(target, std::ios::binary | std::ios::trunc) << bad;
}

}  // namespace

TEST(BadDataFiles, EndInTheErrorHandlerOrAreBounded) {
  const char* menu = "Ironpitbrawler v1.0";
  const char* not_found = "was not found in ";
  const char* too_short = " ends before all its fields were read";
  const char* too_large = " is too large for a data file (over 1 MiB)";
  const Case cases[] = {
      {"PITBRAWL.FNT", Damage::missing, "ERROR # 53", not_found},
      {"PITBRAWL.FNT", Damage::empty, "ERROR # 62", too_short},
      {"PITBRAWL.FNT", Damage::truncated, "ERROR # 62", too_short},
      {"PITBRAWL.FNT", Damage::oversized, menu, nullptr},
      {"PITBRAWL.FNT", Damage::garbage, nullptr, nullptr},
      {"PITBRAWL.FNT", Damage::long_field, menu, nullptr},
      {"PITBRAWL.FNT", Damage::huge, "ERROR # 7", too_large},
      {"PITBRAWL.PAT", Damage::missing, "ERROR # 53", not_found},
      {"PITBRAWL.PAT", Damage::empty, "ERROR # 62", too_short},
      {"PITBRAWL.PAT", Damage::truncated, "ERROR # 62", too_short},
      {"PITBRAWL.PAT", Damage::oversized, menu, nullptr},
      {"PITBRAWL.PAT", Damage::garbage, nullptr, nullptr},
      {"PITBRAWL.PAT", Damage::long_field, menu, nullptr},
      {"PITBRAWL.PAT", Damage::huge, "ERROR # 7", too_large},
      {"PITBRAWL.SCN", Damage::missing, "ERROR # 53", not_found},
      {"PITBRAWL.SCN", Damage::empty, menu, nullptr},
      {"PITBRAWL.SCN", Damage::truncated, menu, nullptr},
      {"PITBRAWL.SCN", Damage::oversized, menu, nullptr},
      {"PITBRAWL.SCN", Damage::garbage, menu, nullptr},
      {"PITBRAWL.SCN", Damage::huge, menu, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path dir = fs::temp_directory_path() /
                         ("ironpit-bad-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::create_directories(dir);
    write_damaged(dir, c);
    const auto run = run_program({"--headless", "--data-dir=" + dir.string(), "--keys=x"});
    fs::remove_all(dir);
    // The report names the file, and for one not found the folder looked in.
    const std::string named = c.damage == Damage::missing
                                  ? std::string(c.file) + " " + c.report + dir.string()
                              : c.report != nullptr ? (dir / c.file).string() + c.report
                                                    : "";
    const std::string report = named.empty() ? "" : "ironpitbrawler: " + named + "\n";
    const std::string what = std::string(c.file) + " case " + std::to_string(n);
    EXPECT_EQ(run.exit_code, 0) << what << "\n" << run.err;
    const bool reported =
        run.out.find("ERROR # ") != std::string::npos &&
        run.out.find("PLEASE CONTACT ME!!! SEE DOC FOR MORE!!!") != std::string::npos;
    const bool went_on = run.out.find(menu) != std::string::npos;
    if (c.expected != nullptr) {
      std::string err = run.err;
      std::erase(err, '\a');  // the beeps
      EXPECT_EQ(err, report) << what;
      EXPECT_NE(run.out.find(c.expected), std::string::npos) << what << "\n" << run.out;
    } else {
      EXPECT_TRUE(reported || went_on) << what << "\n" << run.out;
    }
  }
}
