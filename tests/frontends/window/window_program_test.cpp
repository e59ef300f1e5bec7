// The program with the window: its fallback without a display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Outcome {
  int exit_code = -1;
  std::string out, err;
};

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a shell line around the program ($P) with its output in files; the sessions it
// keeps stay in the same temporary folder.
Outcome run(const std::string& line) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("ironpit_window_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string out = (dir / "out").string(), err = (dir / "err").string();
  const std::string cmd = "export XDG_DATA_HOME='" + (dir / "data").string() +
                          "' XDG_CONFIG_HOME='" + (dir / "config").string() +
                          "'; P='" IRONPIT_PROGRAM "'; (" + line + ") >'" + out + "' 2>'" + err +
                          "' </dev/null";
  const int status = std::system(cmd.c_str());
  Outcome r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
  std::filesystem::remove_all(dir);
  return r;
}

const std::string no_display = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ";

TEST(WindowProgram, AskedForWithoutADisplayItSaysSoInOneLine) {
  const Outcome r = run(no_display + "$P --window zoom");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "ironpitbrawler: no display to open a window on (DISPLAY is not set)\n");
}

TEST(WindowProgram, WithoutADisplayTheDefaultIsNotTheWindow) {
  const Outcome r = run(no_display + "$P zoom");
  EXPECT_EQ(r.err.find("window"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("display"), std::string::npos) << r.err;
}

}  // namespace
