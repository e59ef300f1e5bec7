// The title screen's data files damaged in every common way: each run ends in the
// error handler's report or shows the title and goes on, never anything worse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "support/program_runner.hpp"

namespace fs = std::filesystem;
using testing_support::read_text_file;
using testing_support::run_program;

namespace {

enum class Damage { missing, empty, truncated, oversized, garbage };

struct Case {
  const char* file;
  Damage damage;
  const char* expected;  // what the last screen must show
};

void write_damaged(const fs::path& dir, const Case& c) {
  for (const char* name : {"PITBRAWL.FNT", "PITBRAWL.PAT", "PITBRAWL.SCN"})
    fs::copy_file(fs::path(IRONPIT_TEST_DIR) / ".." / "data" / name, dir / name);
  const fs::path target = dir / c.file;
  const std::string good = read_text_file(target);
  std::string bad;
  switch (c.damage) {
    case Damage::missing:
      fs::remove(target);
      return;
    case Damage::empty:
      break;
    case Damage::truncated:
      bad = good.substr(0, good.size() / 2);
      break;
    case Damage::oversized:
      bad = good + std::string(200000, '1') + "\r\n";
      break;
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
  const Case cases[] = {
      {"PITBRAWL.FNT", Damage::missing, "ERROR # 53"},
      {"PITBRAWL.FNT", Damage::empty, "ERROR # 62"},
      {"PITBRAWL.FNT", Damage::truncated, "ERROR # 62"},
      {"PITBRAWL.FNT", Damage::oversized, menu},
      {"PITBRAWL.FNT", Damage::garbage, nullptr},
      {"PITBRAWL.PAT", Damage::missing, "ERROR # 53"},
      {"PITBRAWL.PAT", Damage::empty, "ERROR # 62"},
      {"PITBRAWL.PAT", Damage::truncated, "ERROR # 62"},
      {"PITBRAWL.PAT", Damage::oversized, menu},
      {"PITBRAWL.PAT", Damage::garbage, nullptr},
      {"PITBRAWL.SCN", Damage::missing, "ERROR # 53"},
      {"PITBRAWL.SCN", Damage::empty, menu},
      {"PITBRAWL.SCN", Damage::truncated, menu},
      {"PITBRAWL.SCN", Damage::oversized, menu},
      {"PITBRAWL.SCN", Damage::garbage, menu},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path dir = fs::temp_directory_path() /
                         ("ironpit-bad-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::create_directories(dir);
    write_damaged(dir, c);
    const auto run = run_program({"--headless", "--data-dir=" + dir.string(), "--keys=x"});
    fs::remove_all(dir);
    const std::string what = std::string(c.file) + " case " + std::to_string(n);
    EXPECT_EQ(run.exit_code, 0) << what << "\n" << run.err;
    const bool reported = run.out.find("ERROR # ") != std::string::npos &&
                          run.out.find("PLEASE CONTACT ME!!! SEE DOC FOR MORE!!!") != std::string::npos;
    const bool went_on = run.out.find(menu) != std::string::npos;
    if (c.expected != nullptr) {
      EXPECT_NE(run.out.find(c.expected), std::string::npos) << what << "\n" << run.out;
    } else {
      EXPECT_TRUE(reported || went_on) << what << "\n" << run.out;
    }
  }
}
