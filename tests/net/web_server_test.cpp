// The host's web server as a browser meets it, the real program on the loopback: its
// files with their types, nothing outside its folder, bounded requests, and upgrades
// to the WebSocket judged by their origin and code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "background.hpp"
#include "http_exchange.hpp"

namespace network_tests {
namespace {

namespace fs = std::filesystem;

class WebServer : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("ironpit-web-test-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_ / "site");
    std::ofstream(root_ / "site" / "index.html") << "<!doctype html><title>Ironpitbrawler</title>";
    std::ofstream(root_ / "site" / "ironpitbrawler.wasm") << "\0asm";
    fs::create_directories(root_ / "site" / "assets");
    std::ofstream(root_ / "site" / "assets" / "page-1f2e3d.js") << "export {};";
    std::ofstream(root_ / "secret.txt") << "secret";
    fs::create_symlink(root_ / "secret.txt", root_ / "site" / "out.txt");
    port_ = free_port();
    host_ = std::make_unique<Background>(std::vector<std::string>{
        "--headless", "--host=127.0.0.1:" + std::to_string(port_), "--code=web2-3456",
        "--site-dir=" + (root_ / "site").string(), "--keys={idle:4000}", "zoom"});
    ASSERT_TRUE(
        host_->wait_for_err("join: http://127.0.0.1:" + std::to_string(port_) + "/?code=WEB2-3456"))
        << host_->err();
  }
  void TearDown() override {
    host_.reset();
    fs::remove_all(root_);
  }
  fs::path root_;
  int port_ = 0;
  std::unique_ptr<Background> host_;
};

TEST_F(WebServer, ServesTheSitesFilesWithTheirTypesAndNothingElse) {
  const std::string page = get(port_, "/?code=WEB2-3456");
  EXPECT_EQ(status_line(page), "HTTP/1.1 200 OK");
  EXPECT_NE(page.find("Content-Type: text/html"), std::string::npos) << page;
  EXPECT_NE(page.find("<title>Ironpitbrawler</title>"), std::string::npos);
  EXPECT_NE(get(port_, "/ironpitbrawler.wasm").find("Content-Type: application/wasm"),
            std::string::npos);
  for (const char* target : {"/../secret.txt", "/%2e%2e/secret.txt", "/out.txt", "/missing"}) {
    const std::string answer = get(port_, target);
    EXPECT_EQ(status_line(answer), "HTTP/1.1 404 Not Found") << target;
    EXPECT_EQ(answer.find("secret"), std::string::npos) << target;
  }
  EXPECT_EQ(status_line(http_exchange(port_,
                                      "POST / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                      "Content-Length: 0\r\n\r\n")),
            "HTTP/1.1 405 Method Not Allowed");
  expect_head_and_caching(port_, "/assets/page-1f2e3d.js");
  // A header past its bound gets no page.
  const std::string huge = http_exchange(
      port_, "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(20000, 'a') + "\r\n\r\n");
  EXPECT_EQ(huge.find("200 OK"), std::string::npos) << status_line(huge);
}

TEST_F(WebServer, AnUpgradeFromAnotherSitesPageNeedsTheCode) {
  const std::string own = "http://127.0.0.1:" + std::to_string(port_);
  EXPECT_EQ(status_line(upgrade(port_, "/net?code=WEB23456", "http://evil.example")),
            "HTTP/1.1 101 Switching Protocols");
  EXPECT_EQ(status_line(upgrade(port_, "/net?code=NEPA-2222", "http://evil.example")),
            "HTTP/1.1 403 Forbidden");
  // The address that tried a wrong code waits a moment, even with the right one.
  EXPECT_EQ(status_line(upgrade(port_, "/net?code=WEB23456", "http://evil.example")),
            "HTTP/1.1 429 Too Many Requests");
  EXPECT_EQ(status_line(upgrade(port_, "/net", "http://evil.example")),
            "HTTP/1.1 429 Too Many Requests");
  // The host's own page, or a program without a page, is judged by its hello instead.
  EXPECT_EQ(status_line(upgrade(port_, "/net?code=NEPA-2222", own)),
            "HTTP/1.1 101 Switching Protocols");
  EXPECT_EQ(status_line(upgrade(port_, "/net", "")), "HTTP/1.1 101 Switching Protocols");
  EXPECT_EQ(status_line(upgrade(port_, "/elsewhere?code=WEB23456", own)), "HTTP/1.1 404 Not Found");
}

}  // namespace
}  // namespace network_tests
