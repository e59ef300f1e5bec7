// A fixture for tests of saved sessions through the real program, headless: each test
// keeps its sessions in data homes of its own under a temporary folder, never in the
// real home, and the folder goes when the test ends.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_runner.hpp"

namespace testing_support {

class SessionsFolder : public ::testing::Test {
 protected:
  // `prefix` names the temporary folder, with the process and the test.
  explicit SessionsFolder(std::string prefix) : prefix_(std::move(prefix)) {}

  // Names, colours and stat points taken as they come: the first match begins.
  static constexpr const char* set_up =
      "{idle:3}{enter}Ann{enter}Bob{enter}{idle:4}2{enter}{idle:2}{enter}2{enter}1{enter}1{enter}";

  void SetUp() override {
    home_ = std::filesystem::temp_directory_path() /
            (prefix_ + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_);
    use_data_home("one");
  }
  void TearDown() override {
    ::unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(home_);
  }
  // The programs run from now on keep their sessions under data home `name`.
  void use_data_home(const std::string& name) {
    ::setenv("XDG_DATA_HOME", (home_ / name).c_str(), 1);
  }
  std::filesystem::path folder(const std::string& name = "one") const {
    return home_ / name / "ironpitbrawler" / "sessions";
  }
  // The files in data home `name`'s sessions folder, sorted.
  std::vector<std::filesystem::path> files(const std::string& name = "one") const {
    std::vector<std::filesystem::path> found;
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(folder(name), ignored))
      found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return found;
  }
  // The one file there, expected alone.
  std::filesystem::path only_file(const std::string& name = "one") const {
    const auto found = files(name);
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? std::filesystem::path() : found.front();
  }
  // A headless run with keys, its last screen dumped to `dump`.
  ProgramRun play(std::vector<std::string> args, const std::string& keys,
                  const std::string& dump = "") {
    args.insert(args.begin(), "--headless");
    args.push_back("--keys=" + keys);
    if (!dump.empty()) args.push_back("--dump-screen=" + (home_ / dump).string());
    return run_program(args);
  }
  std::string dump(const std::string& name) const { return read_text_file(home_ / name); }

  std::filesystem::path home_;

 private:
  std::string prefix_;
};

}  // namespace testing_support
