// How a native joiner of a room server ends when the server does: a server stopped
// tells its rooms why and closes their links (an ordinary end), one killed leaves them
// without a word (a lost connection, an error).
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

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
  EXPECT_EQ(joiner.wait(45s), end.exit_code) << joiner.err();
  EXPECT_NE(joiner.err().find(std::string("ironpitbrawler: ") + end.words + "\n"),
            std::string::npos)
      << joiner.err();
  EXPECT_EQ(joiner.err().find("the host has left the game"), std::string::npos) << joiner.err();
}

INSTANTIATE_TEST_SUITE_P(
    ServerEnds, JoinerOfARoom,
    ::testing::Values(ServerEnd{"Killed", SIGKILL, 1, "The connection to the server was lost."},
                      ServerEnd{"Stopped", SIGTERM, 0, "The server is restarting."}),
    [](const ::testing::TestParamInfo<ServerEnd>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace network_tests
