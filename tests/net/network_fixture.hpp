// The fixture of the tests that run hosts and joiners as programs: a folder of the
// test's own for their screens and data, and a free port for the host.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "background.hpp"

namespace network_tests {

class ProgramsOnLoopback : public ::testing::Test {
 protected:
  // `prefix` names the temporary folder, with the process and the test.
  explicit ProgramsOnLoopback(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           (prefix_ + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    port_ = free_port();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The path of file `name` in the test's folder, and what it holds.
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path dir_;
  int port_ = 0;

 private:
  std::string prefix_;
};

}  // namespace network_tests
