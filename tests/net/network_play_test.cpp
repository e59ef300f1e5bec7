// Host and joiners as separate headless programs on the loopback: keys, screens, a
// lossy link, garbage, refusals, and players coming and going.
#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "background.hpp"
#include "network_fixture.hpp"

namespace network_tests {
namespace {

using namespace std::chrono_literals;

// Names, colours and stat points: then the match runs.
const std::string set_up =
    "{enter}Ann{enter}Bob{enter}{enter}{enter}2{enter}1{enter}1{enter}2{enter}";

// The tests compare screens dumped by separate processes. The host's seed and keys are fixed, so
// alone() can play the same match without a network, and the rows between player two's place there
// and on the host's dump are the joiner's doing. A dump is read only after its program has been
// waited for.
class NetworkPlay : public ProgramsOnLoopback {
 protected:
  NetworkPlay() : ProgramsOnLoopback("ironpit-net-test-") {}

  // A host whose match idles `passes` passes of 20 ms after the set-up.
  std::unique_ptr<Background> start_host(int passes, const std::string& dump = "host.txt") {
    // The code is given here in mixed case with a dash and by joiners as test7abc; both must mean
    // the same. The passes set how long the host stays: 100 are 2 s, 200 are 4 s, and then its
    // script ends and the game with it.
    auto host = std::make_unique<Background>(std::vector<std::string>{
        "--headless", "--host=127.0.0.1:" + std::to_string(port_), "--code=Test-7ABC", "--seed=5",
        "--pace=50", "--net-stats", "--keys=" + set_up + "{idle:" + std::to_string(passes) + "}",
        "--dump-screen=" + file(dump), "zoom"});
    EXPECT_TRUE(host->wait_for_err("hosting on")) << host->err();
    return host;
  }
  // A joiner whose polls last 4 ms each.
  std::unique_ptr<Background> start_joiner(const std::string& keys, const std::string& dump,
                                           int port = 0, const std::string& how = "--join",
                                           const std::string& code = "test7abc") {
    // Port 0 stands for the host's own port; a test with a relay passes the relay's.
    std::vector<std::string> args = {
        "--headless", how + "=127.0.0.1:" + std::to_string(port ? port : port_), "--code=" + code,
        "--net-stats", "--dump-screen=" + file(dump)};
    if (!keys.empty()) args.push_back("--keys=" + keys);
    return std::make_unique<Background>(args);
  }
  // The host's screen when nobody joins.
  std::string alone(int passes) {
    // Seed, set-up and passes match start_host, and there is no --host. The dump has a file of its
    // own, so host.txt stays for the comparison.
    Background b({"--headless", "--seed=5",
                  "--keys=" + set_up + "{idle:" + std::to_string(passes) + "}",
                  "--dump-screen=" + file("alone.txt"), "zoom"});
    EXPECT_EQ(b.wait(), 0);
    return read("alone.txt");
  }
};

// Player two's glyph (☻) on the dump's text rows: its row, or 0.
int player_two_row(const std::string& dump) {
  // Rows count from 1 below the header line, so the result can be subtracted from another dump's;
  // 0 means that the glyph is on none of the 25 rows.
  std::istringstream in(dump);
  std::string line;
  std::getline(in, line);  // the header
  for (int row = 1; row <= 25 && std::getline(in, line); ++row)
    if (line.find("\u263B") != std::string::npos) return row;
  return 0;
}

TEST_F(NetworkPlay, JoinersKeysMovePlayerTwoAndBothScreensEndAlike) {
  // The joiner waits 20 polls (80 ms), goes up four times and then idles for up to 20 s, far
  // longer than the host's 2 s, so it is the host that ends the game.
  auto host = start_host(100);
  // The joiner stays until the host's script ends the game mid-match.
  auto joiner = start_joiner("{idle:20}8888{idle:5000}", "joiner.txt");
  EXPECT_EQ(host->wait(), 0) << host->err();
  EXPECT_EQ(joiner->wait(), 0) << joiner->err();
  EXPECT_NE(joiner->err().find("the host has left the game"), std::string::npos) << joiner->err();
  const std::string seen_alone = alone(100);
  // Two missing dumps would compare equal below, so an empty one stops the test here.
  ASSERT_FALSE(read("host.txt").empty());
  // Each 8 is one row up: if player two stands on row 20 alone, the four keys leave the glyph on
  // row 16.
  EXPECT_EQ(player_two_row(read("host.txt")), player_two_row(seen_alone) - 4);
  EXPECT_EQ(read("joiner.txt"), read("host.txt"));
}

// The host's game is a session like any other (here headless, so asked with --save);
// the joiner's shows another machine's game and keeps none.
TEST_F(NetworkPlay, TheHostKeepsTheSessionAndTheJoinerNone) {
  // The error code keeps a missing folder from throwing: the list is then empty, which is what the
  // joiner's should be.
  const auto sessions = [&](const std::string& who) {
    std::vector<std::filesystem::path> found;
    std::error_code ignored;
    for (const auto& e :
         std::filesystem::directory_iterator(dir_ / who / "ironpitbrawler" / "sessions", ignored))
      found.push_back(e.path());
    return found;
  };
  ::setenv("XDG_DATA_HOME", (dir_ / "host").c_str(), 1);
  // A program takes its environment when it starts, so the variable is set before each start, to a
  // different folder, and removed once both run.
  auto host = std::make_unique<Background>(std::vector<std::string>{
      "--headless", "--host=127.0.0.1:" + std::to_string(port_), "--code=Test-7ABC", "--seed=5",
      "--pace=50", "--save", "--keys=" + set_up + "{idle:100}", "zoom"});
  EXPECT_TRUE(host->wait_for_err("hosting on")) << host->err();
  ::setenv("XDG_DATA_HOME", (dir_ / "joiner").c_str(), 1);
  auto joiner = std::make_unique<Background>(
      std::vector<std::string>{"--headless", "--join=127.0.0.1:" + std::to_string(port_),
                               "--code=TEST-7ABC", "--save", "--keys={idle:20}8888{idle:5000}"});
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(host->wait(), 0) << host->err();
  EXPECT_EQ(joiner->wait(), 0) << joiner->err();
  const auto kept = sessions("host");
  ASSERT_EQ(kept.size(), 1u);
  std::ifstream in(kept.front());
  std::ostringstream text;
  text << in.rdbuf();
  // The set-up keys hold no 8, so an 8 on a key line can only have come from the joiner.
  bool joiners_keys = false;  // on a key line: not the header, a check or a summary
  std::istringstream lines(text.str());
  for (std::string line; std::getline(lines, line);)
    if (line.find(' ') == std::string::npos && line.find('8') != std::string::npos)
      joiners_keys = true;
  EXPECT_TRUE(joiners_keys) << text.str();
  EXPECT_TRUE(sessions("joiner").empty());
}

TEST_F(NetworkPlay, ALossyLinkStillConverges) {
  auto host = start_host(200);
  Relay relay(port_, 0.10, 80ms);
  // Two steps up and one to the side: the 6 changes no row, so the host's glyph ends two rows
  // higher than alone.
  auto joiner =
      start_joiner("{idle:20}8{idle:20}8{idle:20}6{idle:5000}", "joiner.txt", relay.port());
  EXPECT_EQ(host->wait(), 0) << host->err();
  EXPECT_EQ(joiner->wait(), 0) << joiner->err();
  EXPECT_EQ(player_two_row(read("host.txt")), player_two_row(alone(200)) - 2);
  EXPECT_EQ(read("joiner.txt"), read("host.txt"));
}

TEST_F(NetworkPlay, GarbageDatagramsChangeNothing) {
  auto host = start_host(60);
  // Garbage reaches the host before any joiner is there, and again just after one has started. The
  // joiner's single 8 must still count exactly once.
  send_garbage(port_, 300, 1);
  auto joiner = start_joiner("{idle:20}8{idle:5000}", "joiner.txt");
  send_garbage(port_, 300, 2);
  EXPECT_EQ(host->wait(), 0) << host->err();
  EXPECT_EQ(joiner->wait(), 0) << joiner->err();
  EXPECT_EQ(player_two_row(read("host.txt")), player_two_row(alone(60)) - 1);
  EXPECT_EQ(read("joiner.txt"), read("host.txt"));
}

TEST_F(NetworkPlay, AWrongCodeIsRefusedAndTheAddressWaits) {
  // The 3 s of this match must hold both refusals, the pause and the last joiner's way in.
  auto host = start_host(150);
  auto wrong = start_joiner("8", "wrong.txt", 0, "--join", "WRNG-CDE2");
  EXPECT_EQ(wrong->wait(), 1);
  EXPECT_NE(wrong->err().find("refused the join code"), std::string::npos) << wrong->err();
  // This one has the right code, but comes from the address just refused, so it is turned away for
  // its haste and not for its code.
  auto too_soon = start_joiner("8", "soon.txt");
  EXPECT_EQ(too_soon->wait(), 1);
  EXPECT_NE(too_soon->err().find("a moment ago"), std::string::npos) << too_soon->err();
  // Lets the address's wait run out; without the pause the right code would be refused again.
  std::this_thread::sleep_for(1100ms);
  auto right = start_joiner("{idle:5000}", "right.txt");
  EXPECT_EQ(host->wait(), 0) << host->err();
  EXPECT_EQ(right->wait(), 0) << right->err();
  EXPECT_EQ(read("right.txt"), read("host.txt"));
}

TEST_F(NetworkPlay, ASecondPlayerIsToldTheGameIsFullButMayWatch) {
  auto host = start_host(150);
  auto player = start_joiner("{idle:5000}", "player.txt");
  // Gives the first joiner time to take the seat, or the second might get it and the first be
  // refused.
  std::this_thread::sleep_for(300ms);
  auto second = start_joiner("8", "second.txt");
  EXPECT_EQ(second->wait(), 1);
  EXPECT_NE(second->err().find("the game is full"), std::string::npos) << second->err();
  auto watcher = start_joiner("8{idle:5000}", "watcher.txt", 0, "--watch");  // its keys go nowhere
  EXPECT_EQ(host->wait(), 0) << host->err();
  EXPECT_EQ(player->wait(), 0);
  EXPECT_EQ(watcher->wait(), 0) << watcher->err();
  EXPECT_EQ(read("watcher.txt"), read("host.txt"));
  EXPECT_EQ(read("player.txt"), read("host.txt"));
}

// A host killed says nothing: its joiner finds the connection lost, an error.
TEST_F(NetworkPlay, TheHostVanishingMidMatchEndsTheJoinerSayingTheConnectionWasLost) {
  // The host's script would last 100 s and the joiner's 400 s, so neither ends by itself within
  // the 45 s allowed below.
  auto host = start_host(5000);
  auto joiner = start_joiner("{idle:20}8{idle:100000}", "joiner.txt");
  std::this_thread::sleep_for(800ms);
  host->kill_now();
  // An exit code of 1 here, where a host that leaves in good order gives its joiner 0.
  EXPECT_EQ(joiner->wait(45s), 1) << joiner->err();
  EXPECT_NE(joiner->err().find("ironpitbrawler: The connection to the host was lost.\n"),
            std::string::npos)
      << joiner->err();
  EXPECT_NE(read("joiner.txt").find("CONTROLS"), std::string::npos);  // the match it saw
}

TEST_F(NetworkPlay, AfterAJoinerLeavesAnotherJoinsWithTheSameCode) {
  auto host = start_host(200);
  // Its script runs out after some 280 ms and it leaves by itself. It must be gone before the
  // second starts, since there is one seat for a joining player.
  auto first = start_joiner("{idle:20}8{idle:50}", "first.txt");
  EXPECT_EQ(first->wait(), 0) << first->err();
  auto second = start_joiner("{idle:20}8{idle:5000}", "second.txt");
  EXPECT_EQ(host->wait(), 0) << host->err();
  EXPECT_EQ(second->wait(), 0) << second->err();
  // One step from each joiner: the second moves on from where the first left player two, and does
  // not start anew.
  EXPECT_EQ(player_two_row(read("host.txt")), player_two_row(alone(200)) - 2);
  EXPECT_EQ(read("second.txt"), read("host.txt"));
}

}  // namespace
}  // namespace network_tests
