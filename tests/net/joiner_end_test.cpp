// How a native joiner of a room server ends when the server does: a server stopped
// tells its rooms why and closes their links (an ordinary end), one killed leaves them
// without a word (a lost connection: the joiner tries again, and a server started anew
// has no such room). And how it comes back into its seat when only its connection went.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "background.hpp"

namespace network_tests {
namespace {

using namespace std::chrono_literals;

struct ServerEnd {
  const char* name;
  int signal;
  int exit_code;
  const char* words;  // the joiner's last line
};

class JoinerOfARoom : public ::testing::TestWithParam<ServerEnd> {};

TEST_P(JoinerOfARoom, SaysHowTheServerWent) {
  const ServerEnd& end = GetParam();
  const int port = free_port();
  Background server({"--serve=127.0.0.1:" + std::to_string(port)});
  ASSERT_TRUE(server.wait_for_err("serving rooms on")) << server.err();
  Background joiner({"--headless", "--join=http://127.0.0.1:" + std::to_string(port) + "/",
                     "--new-room", "--keys={idle:100000}"});
  ASSERT_TRUE(joiner.wait_for_err("its link: ", 20s)) << joiner.err();
  ::kill(server.pid(), end.signal);
  std::unique_ptr<Background> again;
  if (end.signal == SIGKILL) {
    // Its connection lost, the joiner tries again; the server back on its port knows
    // no room of the code.
    server.wait(20s);
    again = std::make_unique<Background>(
        std::vector<std::string>{"--serve=127.0.0.1:" + std::to_string(port)});
    ASSERT_TRUE(again->wait_for_err("serving rooms on")) << again->err();
  }
  EXPECT_EQ(joiner.wait(45s), end.exit_code) << joiner.err();
  EXPECT_NE(joiner.err().find(std::string("ironpitbrawler: ") + end.words + "\n"),
            std::string::npos)
      << joiner.err();
  EXPECT_EQ(joiner.err().find("the host has left the game"), std::string::npos) << joiner.err();
}

INSTANTIATE_TEST_SUITE_P(
    ServerEnds, JoinerOfARoom,
    ::testing::Values(ServerEnd{"Killed", SIGKILL, 1,
                                "there is no room of that code on this server (it may have "
                                "ended, or the server restarted): make a new one"},
                      ServerEnd{"Stopped", SIGTERM, 0, "The server is restarting."}),
    [](const ::testing::TestParamInfo<ServerEnd>& info) { return std::string(info.param.name); });

// A TCP relay on the loopback between joiners and a server: cut() ends every
// connection through it at once, stall() stops passing bytes while keeping them open.
class TcpRelay {
 public:
  explicit TcpRelay(int server_port) : server_port_(server_port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 8) != 0)
      throw std::runtime_error("no relay");
    socklen_t size = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~TcpRelay() {
    stop_ = true;
    thread_.join();
    for (const auto& [a, b] : pairs_) ::close(a), ::close(b);
    ::close(listener_);
  }
  int port() const { return port_; }
  int connections() const { return made_; }
  void cut() { ask(Ask::cut); }
  void stall() { ask(Ask::stall); }

 private:
  enum class Ask { none, cut, stall };
  // Done on the relay's thread, between two polls: no socket closes under a poll.
  void ask(Ask what) {
    asked_ = what;
    while (asked_ != Ask::none) std::this_thread::sleep_for(5ms);
  }

  void run() {
    std::vector<char> buffer(64 * 1024);
    while (!stop_) {
      if (asked_ != Ask::none) {
        for (const auto& pair : pairs_) {
          if (asked_ == Ask::stall)
            stalled_.push_back(pair);
          else
            ::close(pair.first), ::close(pair.second);
        }
        pairs_.clear();
        asked_ = Ask::none;
      }
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (const auto& [a, b] : pairs_)
        fds.push_back({a, POLLIN, 0}), fds.push_back({b, POLLIN, 0});
      ::poll(fds.data(), fds.size(), 50);
      if (fds[0].revents & POLLIN) {
        const int client = ::accept(listener_, nullptr, nullptr);
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(server_port_));
        if (client >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
          pairs_.emplace_back(client, server);
          ++made_;
        } else {
          ::close(client), ::close(server);
        }
      }
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const auto pair = std::find_if(pairs_.begin(), pairs_.end(), [&](const auto& p) {
          return p.first == fds[i].fd || p.second == fds[i].fd;
        });
        if (pair == pairs_.end()) continue;  // closed by the other of its pair
        const int to = pair->first == fds[i].fd ? pair->second : pair->first;
        const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
        if (n <= 0 || ::send(to, buffer.data(), static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) {
          ::close(pair->first), ::close(pair->second);
          pairs_.erase(pair);
        }
      }
    }
    for (const auto& [a, b] : stalled_) ::close(a), ::close(b);
  }

  int listener_ = -1, port_ = 0, server_port_;
  std::atomic<bool> stop_{false};
  std::atomic<Ask> asked_{Ask::none};
  std::atomic<int> made_{0};
  std::vector<std::pair<int, int>> pairs_, stalled_;
  std::thread thread_;
};

bool until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= give_up) return done();
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The joiner's connection goes, cut or silent while its socket stays open: each time
// the joiner comes back into its own seat with its token, the room's game still running.
TEST(JoinerOfARoomComesBack, IntoItsSeatWhenItsConnectionIsCutOrGoesSilent) {
  const int port = free_port();
  Background server({"--serve=127.0.0.1:" + std::to_string(port)});
  ASSERT_TRUE(server.wait_for_err("serving rooms on")) << server.err();
  TcpRelay relay(port);
  Background joiner({"--headless", "--join=http://127.0.0.1:" + std::to_string(relay.port()) + "/",
                     "--new-room", "--keys={idle:100000}"});
  ASSERT_TRUE(joiner.wait_for_err("its link: ", 20s)) << joiner.err();
  relay.cut();
  ASSERT_TRUE(until([&] { return count_of(server.out(), "seat 1 (back)") == 1; }, 30s))
      << server.out() << joiner.err();
  EXPECT_EQ(count_of(joiner.err(), "you are player one"), 2) << joiner.err();
  // Silent: the server still holds the old socket, which the new one replaces.
  relay.stall();
  ASSERT_TRUE(until([&] { return count_of(server.out(), "seat 1 (back)") == 2; }, 40s))
      << server.out() << joiner.err();
  EXPECT_TRUE(until([&] { return server.out().find("seat 1 replaced") != std::string::npos; }, 20s))
      << server.out() << joiner.err();
  EXPECT_EQ(relay.connections(), 3);
  EXPECT_EQ(server.out().find("ended"), std::string::npos) << "the room lives on";
  ::kill(server.pid(), SIGTERM);
  EXPECT_EQ(joiner.wait(45s), 0) << joiner.err();
}

}  // namespace
}  // namespace network_tests
