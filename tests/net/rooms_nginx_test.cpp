// Two room servers behind a real nginx on the loopback (no TLS), routed as the shipped
// site routes them: a room's code names its server by its first symbol, so both players
// of a room meet on the server that made it, whichever it is; ?room=new goes to either.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "background.hpp"

namespace network_tests {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Binding to port 0 makes the kernel pick an unused loopback port, and getsockname reads back
// which one. The socket is closed before returning so that a room server or nginx can bind the
// number itself.
int free_tcp_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  // Zeroing leaves sin_port at 0, the request for a port of the kernel's choice.
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  return ntohs(a.sin_port);
}

// The shipped site's routing, on plain HTTP and ports of the test's own.
std::string nginx_conf(const fs::path& prefix, int port, int a, int b) {
  const std::string p = prefix.string();
  // With no daemon and no master, nginx stays in the one process the test starts, so killing that
  // process ends it. The map matches the room argument's first symbol in either case: "A2345678"
  // goes to rooms_a, while "new" matches neither pattern and falls to rooms_any, where nginx takes
  // the two servers in turn. The Upgrade and Connection headers are set by hand because nginx
  // doesn't pass them on by itself, and a WebSocket can't open without them.
  return "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + p +
         "/nginx.pid;\nerror_log " + p +
         "/error.log;\nevents { worker_connections 64; }\nhttp {\n"
         "  access_log off;\n  client_body_temp_path " +
         p + "/tmp;\n  proxy_temp_path " + p + "/tmp;\n  fastcgi_temp_path " + p +
         "/tmp;\n  uwsgi_temp_path " + p + "/tmp;\n  scgi_temp_path " + p +
         "/tmp;\n"
         "  upstream rooms_a { server 127.0.0.1:" +
         std::to_string(a) +
         "; }\n"
         "  upstream rooms_b { server 127.0.0.1:" +
         std::to_string(b) +
         "; }\n"
         "  upstream rooms_any { server 127.0.0.1:" +
         std::to_string(a) + "; server 127.0.0.1:" + std::to_string(b) + "; }\n" +
         "  map $arg_room $rooms_server { ~*^a rooms_a; ~*^b rooms_b; default rooms_any; }\n"
         "  server {\n    listen 127.0.0.1:" +
         std::to_string(port) +
         ";\n"
         "    location /net {\n      proxy_pass http://$rooms_server;\n"
         "      proxy_http_version 1.1;\n      proxy_set_header Upgrade $http_upgrade;\n"
         "      proxy_set_header Connection \"upgrade\";\n      proxy_set_header Host $host;\n"
         "      proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;\n    }\n"
         "    location / { proxy_pass http://$rooms_server; proxy_set_header Host $host; }\n"
         "  }\n}\n";
}

TEST(RoomsBehindNginx, BothPlayersOfARoomMeetOnTheServerItsCodeNames) {
  const std::string nginx = nginx_program();
  if (nginx.empty()) GTEST_SKIP() << "no nginx (Debian: nginx)";
  // The process id keeps test processes running at the same time out of each other's directory.
  const fs::path prefix =
      fs::temp_directory_path() / ("ironpit-nginx-" + std::to_string(::getpid()));
  fs::create_directories(prefix / "tmp");
  const int a = free_tcp_port(), b = free_tcp_port(), front = free_tcp_port();
  // The unnamed stream is destroyed at the end of this statement, so the configuration is flushed
  // and closed before nginx reads it.
  std::ofstream(prefix / "nginx.conf") << nginx_conf(prefix, front, a, b);
  std::map<char, std::unique_ptr<Background>> servers;
  for (const auto& [symbol, port] : {std::pair{'A', a}, std::pair{'B', b}}) {
    servers[symbol] = std::make_unique<Background>(std::vector<std::string>{
        "--serve=127.0.0.1:" + std::to_string(port), std::string("--server-symbol=") + symbol,
        "--trusted-proxy=127.0.0.1", "--rooms-per-minute=100"});
    // Both servers must be listening before a client is sent through the proxy.
    ASSERT_TRUE(servers[symbol]->wait_for_err("serving rooms on")) << servers[symbol]->err();
  }
  Background proxy({"-p", prefix.string(), "-c", (prefix / "nginx.conf").string()}, nginx);
  std::this_thread::sleep_for(300ms);
  const std::string base = "http://127.0.0.1:" + std::to_string(front) + "/";
  // New rooms until each server has made one; each room's second player comes by its link.
  std::map<char, std::string> rooms;
  // A server picked twice only overwrites its entry, so the loop runs on until both symbols are
  // present or twelve rooms have been made.
  for (int tries = 0; tries < 12 && rooms.size() < 2; ++tries) {
    // The maker idles longer than the second player, 400 against 100, to be still in the room when
    // the other joins.
    Background maker({"--headless", "--join=" + base, "--new-room", "--keys={idle:400}"});
    ASSERT_TRUE(maker.wait_for_err("its link: ")) << maker.err();
    std::smatch m;
    // The match results point into this string, so it has to be a named copy that outlives them.
    const std::string err = maker.err();
    ASSERT_TRUE(std::regex_search(err, m, std::regex("its link: (\\S+\\?room=([2-9A-Z]{8}))")))
        << err;
    const std::string link = m[1], code = m[2];
    EXPECT_EQ(link.rfind(base, 0), 0u) << "the link is the proxy's";
    Background second({"--headless", "--join=" + link, "--keys={idle:100}"});
    EXPECT_EQ(second.wait(), 0) << second.err();
    EXPECT_NE(second.err().find("you are player two"), std::string::npos) << second.err();
    // Filed under the code's first symbol, the same one nginx routes by.
    rooms[code[0]] = code;
    maker.wait();
  }
  ASSERT_EQ(rooms.size(), 2u) << "?room=new reached both servers";
  for (const auto& [symbol, code] : rooms) {
    const std::string log = servers[symbol]->out();
    EXPECT_NE(log.find("joined " + code + " 127.0.0.1 seat 1"), std::string::npos) << log;
    EXPECT_NE(log.find("joined " + code + " 127.0.0.1 seat 2"), std::string::npos) << log;
    const char other = symbol == 'A' ? 'B' : 'A';
    EXPECT_EQ(servers[other]->out().find(code), std::string::npos)
        << "only its own server knows it";
  }
  // nginx keeps its log and pid file in this directory, so it is stopped before the directory is
  // removed.
  proxy.kill_now();
  fs::remove_all(prefix);
}

}  // namespace
}  // namespace network_tests
