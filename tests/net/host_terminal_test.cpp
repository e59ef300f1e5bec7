// A host in a terminal: the QR code of its join link is drawn on the game's terminal,
// wherever standard error goes, and the join line still goes to standard error. A room
// made in a terminal keeps its link on the status row, and says it again at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "background.hpp"
#include "tmux_session.hpp"

namespace {

using namespace std::chrono_literals;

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

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HostTerminal, ANewRoomKeepsItsLinkOnTheStatusRowAndSaysItAtTheEnd) {
  if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed";
  const int port = network_tests::free_port();
  const std::string server_url = "http://127.0.0.1:" + std::to_string(port) + "/";
  network_tests::Background server({"--serve=127.0.0.1:" + std::to_string(port)});
  ASSERT_TRUE(server.wait_for_err("serving rooms on")) << server.err();
  const auto err = std::filesystem::temp_directory_path() /
                   ("ironpit-new-room-" + std::to_string(port) + ".txt");
  // A row under the game's 25 for the status, wide enough for the link and a notice.
  e2e::TmuxSession s("LANG=C.UTF-8 LC_ALL=C.UTF-8",
                     "--terminal --join=" + server_url + " --new-room 2>" + err.string(), 100, 26);
  const std::regex link_is(std::regex_replace(server_url, std::regex("[.?]"), "\\$&") +
                           "\\?room=([2-9A-Z]{8})");
  std::string printed;  // what m points into
  std::smatch m;
  ASSERT_TRUE(s.wait_until(
      [&](const e2e::Pane&) {
        printed = file_text(err);
        return std::regex_search(printed, m, link_is);
      },
      15000))
      << file_text(err);
  const std::string link = m[0];
  const std::string code = m[1];
  // The title, to the menu (text mode, with its status row). A key that comes before
  // the game reads the keyboard is lost, so it is sent until the menu shows.
  bool at_menu = false;
  for (int tries = 0; !at_menu && tries < 15; ++tries) {
    s.send("x");
    at_menu = s.wait_for("Main Menu", 2000);
  }
  ASSERT_TRUE(at_menu) << s.capture_text();
  const auto status_shows = [&](const std::string& text) {
    return s.wait_until(
        [&](const e2e::Pane& p) { return e2e::row_text(p, 25).find(text) != std::string::npos; },
        15000);
  };
  EXPECT_TRUE(status_shows("Ironpitbrawler - room " + link)) << s.capture_text();
  // The friend comes: the room's notice joins the line, the link stays in front.
  network_tests::Background friend_joins({"--headless", "--join=" + link, "--keys={idle:100000}"});
  ASSERT_TRUE(friend_joins.wait_for_err("you are player two", 20s)) << friend_joins.err();
  EXPECT_TRUE(status_shows("Both players are here.")) << s.capture_text();
  EXPECT_NE(e2e::row_text(s.capture(), 25).find("Ironpitbrawler - room " + link), std::string::npos)
      << s.capture_text();
  // Exit to DOS: the game is over, the program ends, and its last line is the link.
  s.type("S S S S Enter");
  EXPECT_TRUE(s.wait_for("EXIT=0", 15000)) << s.capture_text();
  const std::string said = file_text(err);
  EXPECT_NE(said.find("ironpitbrawler: The game has ended.\n"), std::string::npos) << said;
  EXPECT_TRUE(said.ends_with("ironpitbrawler: room " + code.substr(0, 4) + "-" + code.substr(4) +
                             ": " + link + "\n"))
      << said;
  // The friend is told who left and goes too.
  EXPECT_EQ(friend_joins.wait(20s), 0) << friend_joins.err();
  EXPECT_NE(friend_joins.err().find("ironpitbrawler: player one left the game"), std::string::npos)
      << friend_joins.err();
  std::filesystem::remove(err);
}

}  // namespace
