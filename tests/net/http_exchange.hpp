// A plain HTTP client for the web servers' tests, on the loopback, and what both
// servers answer alike: HEAD as GET without the body, and the site's caching rule.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace network_tests {

// Sends the request and reads the answer: until the server closes, or only its header
// with `header_only`. Five seconds at most.
inline std::string http_exchange(int port, const std::string& request, bool header_only = false) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval limit{.tv_sec = 5, .tv_usec = 0};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;) {
      answer.append(buffer, static_cast<std::size_t>(n));
      if (header_only && answer.find("\r\n\r\n") != std::string::npos) break;
    }
  }
  ::close(s);
  return answer;
}

inline std::string get(int port, const std::string& target) {
  return http_exchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                 std::to_string(port) + "\r\nConnection: close\r\n\r\n");
}

inline std::string upgrade(int port, const std::string& target, const std::string& origin) {
  std::string r = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                  "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
  if (!origin.empty()) r += "Origin: " + origin + "\r\n";
  return http_exchange(port, r + "\r\n", true);
}

inline std::string status_line(const std::string& answer) {
  return answer.substr(0, answer.find("\r\n"));
}

// The value of a header of the answer ("" when absent).
inline std::string header(const std::string& answer, const std::string& name) {
  const std::string key = "\r\n" + name + ": ";
  const std::size_t at = answer.find(key);
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size();
  return answer.substr(from, answer.find("\r\n", from) - from);
}

// HEAD has GET's header and no body; what lies under /assets/ (the site's file `asset`)
// is kept a year, the page itself and every refusal not at all.
inline void expect_head_and_caching(int port, const std::string& asset) {
  const std::string year = "public, max-age=31536000, immutable";
  const struct {
    std::string target;
    std::string status, cache;
  } cases[] = {{"/", "HTTP/1.1 200 OK", "no-cache"},
               {"/index.html", "HTTP/1.1 200 OK", "no-cache"},
               {asset, "HTTP/1.1 200 OK", year},
               {"/assets/missing.js", "HTTP/1.1 404 Not Found", "no-cache"}};
  for (const auto& c : cases) {
    const std::string got = get(port, c.target);
    const std::string head = http_exchange(port, "HEAD " + c.target +
                                                     " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                     "Connection: close\r\n\r\n");
    EXPECT_EQ(status_line(got), c.status) << c.target;
    EXPECT_EQ(status_line(head), c.status) << c.target;
    EXPECT_EQ(header(got, "Cache-Control"), c.cache) << c.target;
    EXPECT_EQ(header(head, "Cache-Control"), c.cache) << c.target;
    const std::string body = got.substr(got.find("\r\n\r\n") + 4);
    EXPECT_EQ(header(head, "Content-Length"), std::to_string(body.size())) << c.target;
    EXPECT_EQ(head.substr(head.find("\r\n\r\n") + 4), "") << c.target << ": HEAD has no body";
  }
}

}  // namespace network_tests
