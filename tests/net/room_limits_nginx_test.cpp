// The shipped nginx site (packaging/nginx/ironpitbrawler, its TLS left out) in front of
// two room servers of one room each: a new room that a full server refuses is made on
// the other, and once both are full the page's HEAD says so with 503; /metrics is never
// answered through it.
#include <utility>  // before Asio: Boost 1.74's Asio uses std::exchange

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "background.hpp"
#include "http_exchange.hpp"

namespace network_tests {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The shipped site with the test's ports, its TLS server listening in plain HTTP.
std::string test_site(int a, int b, int front) {
  std::ifstream in(fs::path(__FILE__).parent_path() / "../../packaging/nginx/ironpitbrawler");
  std::stringstream text;
  text << in.rdbuf();
  std::string site = std::regex_replace(text.str(), std::regex("127\\.0\\.0\\.1:8081"),
                                        "127.0.0.1:" + std::to_string(a));
  site = std::regex_replace(site, std::regex("127\\.0\\.0\\.1:8082"),
                            "127.0.0.1:" + std::to_string(b));
  const std::size_t plain = site.find("\nserver {"), tls = site.find("\nserver {", plain + 1);
  std::string out =
      site.substr(0, plain) + "\nserver {\n    listen 127.0.0.1:" + std::to_string(front) + ";\n";
  std::istringstream lines(site.substr(tls + 10));
  for (std::string line; std::getline(lines, line);)
    if (!std::regex_search(line, std::regex("^\\s*(listen|ssl_|add_header Strict-Transport)")))
      out += line + "\n";
  return out;
}

std::string nginx_conf(const fs::path& prefix, const std::string& site) {
  const std::string p = prefix.string();
  return "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + p +
         "/nginx.pid;\nerror_log " + p + "/error.log;\nevents { worker_connections 64; }\n" +
         "http {\n  access_log off;\n  client_body_temp_path " + p + "/tmp;\n  proxy_temp_path " +
         p + "/tmp;\n  fastcgi_temp_path " + p + "/tmp;\n  uwsgi_temp_path " + p +
         "/tmp;\n  scgi_temp_path " + p + "/tmp;\n" + site + "}\n";
}

TEST(RoomLimitsBehindNginx, ANewRoomGoesOnToTheNextServerWhenOneIsFull) {
  const std::string nginx = nginx_program();
  if (nginx.empty()) GTEST_SKIP() << "no nginx (Debian: nginx)";
  const fs::path prefix =
      fs::temp_directory_path() / ("ironpit-nginx-full-" + std::to_string(::getpid()));
  fs::create_directories(prefix / "tmp");
  const int a = free_port(), b = free_port(), front = free_port();
  std::ofstream(prefix / "nginx.conf") << nginx_conf(prefix, test_site(a, b, front));
  std::vector<std::unique_ptr<Background>> servers;
  for (const auto& [symbol, port] : {std::pair{'A', a}, std::pair{'B', b}}) {
    servers.push_back(std::make_unique<Background>(std::vector<std::string>{
        "--serve=127.0.0.1:" + std::to_string(port), std::string("--server-symbol=") + symbol,
        "--trusted-proxy=127.0.0.1", "--max-rooms=1"}));
    ASSERT_TRUE(servers.back()->wait_for_err("serving rooms on", 20s)) << servers.back()->err();
  }
  Background proxy({"-p", prefix.string(), "-c", (prefix / "nginx.conf").string()}, nginx);
  const auto health = [&] { return status_line(get(front, "/healthz")); };
  for (int i = 0; i < 200 && health() != "HTTP/1.1 200 OK"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(health(), "HTTP/1.1 200 OK") << proxy.err();
  const std::string base = "http://127.0.0.1:" + std::to_string(front) + "/";
  // Two makers one after the other: whichever server the first took, the second is
  // sent on to the other.
  std::vector<std::unique_ptr<Background>> makers;
  std::string symbols;
  for (int i = 0; i < 2; ++i) {
    makers.push_back(std::make_unique<Background>(std::vector<std::string>{
        "--headless", "--join=" + base, "--new-room", "--keys={idle:60000}"}));
    ASSERT_TRUE(makers.back()->wait_for_err("its link: ", 20s)) << makers.back()->err();
    std::smatch m;
    const std::string err = makers.back()->err();
    ASSERT_TRUE(std::regex_search(err, m, std::regex("\\?room=([2-9A-Z])[2-9A-Z]{7}"))) << err;
    symbols += m[1].str();
    // While one server has room, whatever server nginx tries first, a new room is never
    // refused: nginx takes turns, so these reach the full one too.
    for (int ask = 0; i == 0 && ask < 4; ++ask)
      EXPECT_EQ(status_line(http_exchange(front,
                                          "HEAD /net?room=new HTTP/1.1\r\nHost: "
                                          "127.0.0.1\r\nConnection: close\r\n\r\n")),
                "HTTP/1.1 426 Upgrade Required");
  }
  std::sort(symbols.begin(), symbols.end());
  EXPECT_EQ(symbols, "AB");
  const std::string head = http_exchange(
      front, "HEAD /net?room=new HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(status_line(head), "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(status_line(get(front, "/healthz")), "HTTP/1.1 200 OK") << "the page's servers stay";
  // Each server's counts are for its own machine: never through nginx.
  EXPECT_EQ(status_line(get(a, "/metrics")), "HTTP/1.1 200 OK");
  for (const char* path : {"/metrics", "/metrics?x=1", "//metrics", "/%6detrics"})
    EXPECT_EQ(status_line(get(front, path)), "HTTP/1.1 404 Not Found") << path;
  makers.clear();
  proxy.kill_now();
  fs::remove_all(prefix);
}

}  // namespace
}  // namespace network_tests
