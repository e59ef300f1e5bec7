// A host reachable by anyone: a hostile peer (ironpit_net_attacker) from many loopback
// addresses, and the real joiners that must still get in and see the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "background.hpp"
#include "network_fixture.hpp"

namespace network_tests {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Answers the questions that come before the match, the two names among them. The idle passes
// added by start_host come after these keys, so they count match time only.
const std::string set_up =
    "{enter}Ann{enter}Bob{enter}{enter}{enter}2{enter}1{enter}1{enter}2{enter}";
// The host gets it with a dash and in capitals and join() types k7qzp3ma, so each real joiner also
// shows that case and dash do not matter.
const std::string code = "K7QZ-P3MA";

// Each test starts a host on port_, sets attackers on it and calls join() while the match still
// idles. These methods read port_ when called, so a test that changes it must do so before
// starting the host.
class NetworkAttack : public ProgramsOnLoopback {
 protected:
  NetworkAttack() : ProgramsOnLoopback("ironpit-attack-test-") {}

  // A host in its match for `passes` passes of 20 ms.
  std::unique_ptr<Background> start_host(int passes) {
    // 50 passes a second are 20 ms each: 1000 passes keep the match open for 20 s and 1500 for 30
    // s, which must cover all that a test does with the host.
    auto host = std::make_unique<Background>(std::vector<std::string>{
        "--headless", "--host=127.0.0.1:" + std::to_string(port_), "--code=" + code, "--seed=5",
        "--pace=50", "--net-stats", "--keys=" + set_up + "{idle:" + std::to_string(passes) + "}",
        "--dump-screen=" + file("host.txt"), "zoom"});
    // Nobody may knock before the port is open. EXPECT, since ASSERT needs a function returning
    // void.
    EXPECT_TRUE(host->wait_for_err("hosting on")) << host->err();
    return host;
  }
  std::unique_ptr<Background> attack(const std::vector<std::string>& args) {
    return std::make_unique<Background>(args, IRONPIT_ATTACKER);
  }
  std::string port() const { return std::to_string(port_); }
  // A real joiner through `via` (the host's port unless told); seconds until it was in
  // and had typed its first key, or a negative number when it was not let in.
  double join(const std::string& how, int via = 0) {
    // The time includes the program's own start and end, so it is more than the host took to let
    // it in.
    const auto start = Clock::now();
    Background joiner({"--headless", how + "=127.0.0.1:" + std::to_string(via ? via : port_),
                       "--code=k7qzp3ma", "--keys=8", "--net-stats",
                       "--dump-screen=" + file("joiner.txt")});
    const int rc = joiner.wait(30s);
    EXPECT_EQ(rc, 0) << how << ": " << joiner.err();
    std::printf("%s", joiner.err().c_str());
    EXPECT_NE(read("joiner.txt").find("CONTROLS"), std::string::npos) << how;  // the match
    // A failed join would pass an upper bound with its -1, so callers also check that the result
    // is above 0.
    return rc == 0 ? std::chrono::duration<double>(Clock::now() - start).count() : -1;
  }
};

TEST_F(NetworkAttack, PeersThatHoldPlacesWithoutGreetingLockNobodyOut) {
  struct Case {
    const char* what;
    bool silent, forged;
  };
  const Case cases[] = {
      {"13 silent connections from 13 addresses, again when dropped", true, false},
      {"13 bare CONNECTs from 13 more addresses every 5 s", false, true},
      {"both at once", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    port_ = free_port();
    auto host = start_host(1000);
    std::unique_ptr<Background> silent, forged;
    // Addresses 2 to 14 are 13, and 15 to 27 another 13, so the two attackers share none when both
    // run.
    if (c.silent) silent = attack({"silent", port(), "2", "14", "8"});
    if (c.forged) forged = attack({"forged", port(), "15", "27", "8"});
    std::this_thread::sleep_for(4s);  // every place they can take is taken, and dropped once
    const double player = join("--join"), watcher = join("--watch");
    EXPECT_GT(player, 0);
    EXPECT_LT(player, 5);  // the joiner's own patience is longer: the host let it in
    EXPECT_GT(watcher, 0);
    EXPECT_LT(watcher, 5);
    for (auto* a : {silent.get(), forged.get()}) {
      if (a != nullptr) {
        EXPECT_EQ(a->wait(20s), 0) << a->out();
      }
    }
    host->kill_now();
  }
}

TEST_F(NetworkAttack, AFloodOfResendAsksNeitherFreezesNorBalloonsTheHost) {
  auto host = start_host(1500);
  // Started ahead of the flood, so that it is already watching when the flood begins.
  auto honest = attack({"watch", port(), "K7QZP3MA", "8"});
  std::this_thread::sleep_for(500ms);
  auto flood = attack({"resend", port(), "K7QZP3MA", "50000", "0", "4"});
  std::size_t most = 0;
  // Reads the host's memory about every 50 ms for 4 s while the flood runs, and keeps the highest
  // value.
  for (auto until = Clock::now() + 4s; Clock::now() < until; std::this_thread::sleep_for(50ms))
    most = std::max(most, resident_bytes(host->pid()));
  EXPECT_EQ(flood->wait(10s), 0) << flood->out();
  EXPECT_EQ(honest->wait(10s), 0) << honest->out();
  // Generous bounds: unbounded, the host grew past 290 MB and the watcher waited 6 s.
  if (resident_size_tells) {
    EXPECT_LT(most, 64u << 20);
  }
  // Stays at 99 when the attacker's line cannot be read, so the bound below fails as well.
  double gap = 99;
  EXPECT_EQ(std::sscanf(honest->out().c_str(), "watch: longest wait for a screen %lf", &gap), 1)
      << honest->out();
  EXPECT_LT(gap, 3.0);
  std::printf("resend flood: the host held at most %zu kB; the watcher's longest wait %.2f s\n",
              most >> 10, gap);
  EXPECT_GT(join("--watch"), 0);
}

TEST_F(NetworkAttack, PacketsLargerThanAScreenAreRefusedUnread) {
  auto host = start_host(1000);
  // Twelve packets of 8 MiB make 96 MiB, over the 64 MiB allowed below: a host that kept them all
  // would show it.
  auto big = attack({"big", port(), "12", std::to_string(8 << 20), "3"});
  std::size_t most = 0;
  for (auto until = Clock::now() + 3s; Clock::now() < until; std::this_thread::sleep_for(50ms))
    most = std::max(most, resident_bytes(host->pid()));
  EXPECT_EQ(big->wait(10s), 0);
  EXPECT_NE(big->out().find("big: 0 of 12 packets delivered"), std::string::npos) << big->out();
  if (resident_size_tells) {
    EXPECT_LT(most, 64u << 20);
  }
  EXPECT_GT(join("--join"), 0);
}

TEST_F(NetworkAttack, WrongCodesFromAThrongOfAddressesLeaveTheRightOneIn) {
  auto host = start_host(1000);
  auto guesses = attack({"guess", port(), "300", "4"});
  std::this_thread::sleep_for(1s);
  EXPECT_GT(join("--join"), 0);
  EXPECT_EQ(guesses->wait(15s), 0);
  std::printf("%s", guesses->out().c_str());
}

TEST_F(NetworkAttack, AJoinerGetsInThroughHeavyLossAndJitter) {
  auto host = start_host(1500);
  Relay relay(port_, 0.30, 20ms, 300ms);
  // Only the joiner goes through the relay. Its time has no tight bound here; the 30 s that join()
  // waits is the limit.
  EXPECT_GT(join("--join", relay.port()), 0);
  host->kill_now();
  std::printf("%s", host->err().c_str());
}

TEST_F(NetworkAttack, ACodeGivenByHandHasEightToSixteenSymbols) {
  struct Case {
    const char* code;
    bool taken;
  };
  // The dash does not count, so k7qz-p3ma has 8 symbols. The others have 16, 7, 8 with an O, which
  // no code may hold, and 17.
  const Case cases[] = {
      {"k7qz-p3ma", true}, {"K7QZP3MAK7QZP3MA", true},   {"K7QZP3M", false},
      {"K7QZP3MO", false}, {"K7QZP3MAK7QZP3MAK", false},
  };
  for (const Case& c : cases) {
    Background host({"--headless", "--host=127.0.0.1:" + std::to_string(free_port()),
                     std::string("--code=") + c.code, "--keys=x"});
    const int rc = host.wait();
    if (c.taken) {
      EXPECT_EQ(rc, 0) << c.code << ": " << host.err();
      // The code of 16 is the one of 8 written twice, so the same text is looked for in both.
      EXPECT_NE(host.err().find("join code K7QZ-P3MA"), std::string::npos) << host.err();
    } else {
      EXPECT_EQ(rc, 2) << c.code;  // a mistake of the command line
      EXPECT_NE(host.err().find("--code needs 8 to 16 symbols"), std::string::npos) << host.err();
    }
  }
}

}  // namespace
}  // namespace network_tests
