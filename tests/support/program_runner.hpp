// Runs the real program as a child process and collects what it leaves behind.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramRun {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

inline std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string shell_quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

// Runs IRONPIT_PROGRAM with the arguments, standard input from /dev/null; `setup` is
// shell commands run before it in the same shell (a ulimit, a trap).
inline ProgramRun run_program(const std::vector<std::string>& args,
                              const std::filesystem::path& workdir = {},
                              const std::string& setup = {}) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("ironpit-run-" + std::to_string(::getpid()) + "-" +
                    std::to_string(reinterpret_cast<std::uintptr_t>(&args)));
  std::filesystem::create_directories(dir);
  std::string cmd;
  if (!workdir.empty()) cmd += "cd " + shell_quote(workdir.string()) + " && ";
  if (!setup.empty()) cmd += setup + "; ";
  cmd += shell_quote(IRONPIT_PROGRAM);
  for (const auto& a : args) cmd += " " + shell_quote(a);
  cmd += " </dev/null >" + shell_quote((dir / "out").string()) + " 2>" +
         shell_quote((dir / "err").string());
  const int status = std::system(cmd.c_str());
  ProgramRun run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = read_text_file(dir / "out");
  run.err = read_text_file(dir / "err");
  std::filesystem::remove_all(dir);
  return run;
}

}  // namespace testing_support
