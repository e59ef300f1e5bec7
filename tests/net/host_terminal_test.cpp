// A host in a terminal: the QR code of its join link is drawn on the game's terminal,
// wherever standard error goes, and the join line still goes to standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "background.hpp"
#include "tmux_session.hpp"

namespace {

// A folder that passes for the page's (the host serves it; nobody loads it here).
std::filesystem::path fake_site() {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("ironpit-site-" + std::to_string(network_tests::free_port()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "index.html") << "<!doctype html>\n";
  std::ofstream(dir / "ironpitbrawler.wasm") << "";
  return dir;
}

TEST(HostTerminal, TheQrCodeIsOnTheGamesTerminalWithStandardErrorElsewhere) {
  if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed";
  const auto site = fake_site();
  const auto err = site / "stderr.txt";
  const int port = network_tests::free_port();
  e2e::TmuxSession s("LANG=C.UTF-8 LC_ALL=C.UTF-8",
                     "--terminal --host=127.0.0.1:" + std::to_string(port) +
                         " --site-dir=" + site.string() + " 2>" + err.string());
  EXPECT_TRUE(s.wait_for("Scan to join from a phone.", 15000)) << s.capture_text();
  // Half blocks, two rows of the code a line.
  EXPECT_NE(s.capture_text().find("\u2580"), std::string::npos) << s.capture_text();
  std::ifstream in(err);
  const std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(errors.find("join: http://127.0.0.1:"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("Scan to join"), std::string::npos) << errors;
  s.send("q");  // the key starts the game, as the code says
  EXPECT_TRUE(s.wait_for_gone("Scan to join from a phone.", 15000)) << s.capture_text();
  std::filesystem::remove_all(site);
}

}  // namespace
