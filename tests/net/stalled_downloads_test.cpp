// Downloads that never read: the room server answers each from its one shared copy of
// the site, with each connection's send side bounded, so a crowd of them costs it little
// memory and honest requests still get through.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "background.hpp"
#include "http_exchange.hpp"

namespace {

using namespace std::chrono_literals;
using network_tests::Background;

constexpr int stalled_count = 600;
constexpr std::size_t big_file = 2u << 20;

// A connection on the loopback that asks for `target` and then reads nothing.
int stall(int port, const std::string& target) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  const int small = 4096;
  ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
  return s;
}

std::size_t waiting_bytes(int s) {
  int n = 0;
  return ::ioctl(s, FIONREAD, &n) == 0 && n > 0 ? static_cast<std::size_t>(n) : 0;
}

TEST(StalledDownloads, AThrongOfThemCostsTheServerLittleAndHonestRequestsGetThrough) {
  // Room for the throng's sockets, ours and the server's.
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < 2 * stalled_count + 100) GTEST_SKIP() << "too few file descriptors";

  const auto site = std::filesystem::temp_directory_path() /
                    ("ironpit-stalled-" + std::to_string(network_tests::free_port()));
  std::filesystem::create_directories(site / "assets");
  std::ofstream(site / "index.html") << "<!doctype html><title>Ironpitbrawler</title>\n";
  std::ofstream(site / "assets" / "big-0123456789abcdef.wasm") << std::string(big_file, 'x');
  const int port = network_tests::free_port();
  Background server({"--serve=127.0.0.1:" + std::to_string(port), "--site-dir=" + site.string(),
                     "--connections-per-address=" + std::to_string(stalled_count + 50)});
  ASSERT_TRUE(server.wait_for_err("serving rooms", 20s)) << server.err();
  const std::size_t before = network_tests::resident_bytes(server.pid());

  std::vector<int> stalled;
  for (int i = 0; i < stalled_count; ++i) {
    const int s = stall(port, "/assets/big-0123456789abcdef.wasm");
    ASSERT_GE(s, 0) << "connection " << i;
    stalled.push_back(s);
  }
  // Every one of them answered as far as its socket's buffers take it.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  std::size_t answered = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    answered = 0;
    for (const int s : stalled) answered += waiting_bytes(s) > 0 ? 1 : 0;
    if (answered == stalled.size()) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(answered, stalled.size());
  const std::size_t during = network_tests::resident_bytes(server.pid());

  // Meanwhile the server answers others.
  const std::string health = network_tests::get(port, "/healthz");
  EXPECT_EQ(network_tests::status_line(health), "HTTP/1.1 200 OK") << health;
  // A copy of the file per download would be 1.2 GB; the shared one, some kilobytes each.
  if (network_tests::resident_size_tells) {
    EXPECT_LT(during - std::min(during, before), std::size_t{64} << 20)
        << before / 1024 << " kB before, " << during / 1024 << " kB during";
  }
  std::printf("%d stalled downloads of %zu bytes: the server held %zu kB before, %zu kB during\n",
              stalled_count, big_file, before / 1024, during / 1024);
  for (const int s : stalled) ::close(s);
  std::filesystem::remove_all(site);
}

}  // namespace
