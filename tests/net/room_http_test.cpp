// The room server's HTTP side as browsers and joiners meet it, the real program on the
// loopback: its files and their caching as the host's, a stop that ends in time however
// its clients behave, and a native joiner that a flooding server cannot swell.
#include <utility>  // before Asio: Boost 1.74's Asio uses std::exchange

#include <gtest/gtest.h>
#include <signal.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <filesystem>
#include <fstream>
#include <thread>

#include "background.hpp"
#include "http_exchange.hpp"
#include "net/protocol/protocol.hpp"

namespace network_tests {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

class RoomHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("ironpit-room-http-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_ / "assets");
    std::ofstream(root_ / "index.html") << "<!doctype html><title>Rooms</title>";
    std::ofstream(root_ / "assets" / "room-9a8b7c.js") << "export {};";
    std::ofstream(root_ / "ironpitbrawler.wasm") << "\0asm";
    port_ = free_port();
    server_ = std::make_unique<Background>(std::vector<std::string>{
        "--serve=127.0.0.1:" + std::to_string(port_), "--site-dir=" + root_.string()});
    ASSERT_TRUE(server_->wait_for_err("serving rooms on")) << server_->err();
  }
  void TearDown() override {
    server_.reset();
    fs::remove_all(root_);
  }
  fs::path root_;
  int port_ = 0;
  std::unique_ptr<Background> server_;
};

TEST_F(RoomHttp, AnswersHeadAndCachesAsTheHostsPageDoes) {
  expect_head_and_caching(port_, "/assets/room-9a8b7c.js");
  const std::string health = http_exchange(
      port_, "HEAD /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(status_line(health), "HTTP/1.1 200 OK");
  EXPECT_EQ(header(health, "Content-Length"), std::to_string(std::string("ok: 0 rooms\n").size()));
}

TEST_F(RoomHttp, AStopEndsInTimeWhenAClientNeverAnswersTheClose) {
  asio::io_context io;
  websocket::stream<tcp::socket> ws(io);
  ws.next_layer().connect(
      {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)});
  ws.handshake("127.0.0.1:" + std::to_string(port_), "/net?room=new");
  ws.binary(true);
  ws.write(asio::buffer(net::hello_message(0, net::protocol_version, net::Role::player, "")));
  // Read until the notice that the server stops; then read nothing more, so the close
  // handshake that follows it is never answered.
  std::string notice;
  bool asked_to_stop = false;
  for (int i = 0; i < 1000 && notice.empty(); ++i) {
    beast::flat_buffer in;
    ws.read(in);
    const auto data = in.cdata();
    const auto m = net::parse_message({static_cast<const std::uint8_t*>(data.data()), data.size()});
    if (m && m->type == net::Type::welcome && !asked_to_stop) {
      ::kill(server_->pid(), SIGTERM);
      asked_to_stop = true;
    }
    if (m && m->type == net::Type::notice && m->final) notice = m->text;
  }
  EXPECT_EQ(notice, "The server is restarting.");
  // Well short of the ten seconds a stop may wait for a game: a client is no game. The
  // server ends by the signal it was sent, not by the test's limit.
  server_->wait(8s);
  EXPECT_EQ(server_->end_signal(), SIGTERM) << server_->err();
  EXPECT_EQ(server_->err().find("did not end in time"), std::string::npos) << server_->err();
}

// A room server of the test's own that welcomes a joiner and then floods it with valid
// messages, many to a write, for as long as the joiner's end of the connection is open.
class FloodingServer {
 public:
  FloodingServer() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { run(); });
  }
  ~FloodingServer() {
    stop_ = true;
    beast::error_code ignored;
    acceptor_.close(ignored);
    thread_.join();
  }
  int port() const { return port_; }

 private:
  void run() {
    beast::error_code ec;
    tcp::socket socket(io_);
    acceptor_.accept(socket, ec);
    if (ec) return;
    websocket::stream<tcp::socket> ws(std::move(socket));
    ws.accept(ec);
    beast::flat_buffer hello;
    if (!ec) ws.read(hello, ec);
    ws.binary(true);
    std::uint32_t seq = 0;
    const net::RoomWelcome welcome{.seat = 1, .room = "ABCDEFGH", .token = std::string(26, 'A')};
    if (!ec) ws.write(asio::buffer(net::welcome_message(seq++, net::Role::player, welcome)), ec);
    if (!ec) ws.write(asio::buffer(net::whole_message(seq++, net::ScreenSnapshot{})), ec);
    // Beeps as unmasked binary frames, thousands to a write.
    while (!ec && !stop_) {
      std::vector<std::uint8_t> frames;
      for (int i = 0; i < 4096; ++i) {
        const auto beep = net::simple_message(net::Type::beep, seq++);
        frames.push_back(0x82);
        frames.push_back(static_cast<std::uint8_t>(beep.size()));
        frames.insert(frames.end(), beep.begin(), beep.end());
      }
      asio::write(ws.next_layer(), asio::buffer(frames), ec);
    }
  }

  asio::io_context io_;
  tcp::acceptor acceptor_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(RoomJoiner, AServerThatFloodsItEndsItWithAClearMessage) {
  FloodingServer flood;
  Background joiner({"--headless",
                     "--join=http://127.0.0.1:" + std::to_string(flood.port()) + "/?room=ABCDEFGH",
                     "--keys={idle:60000}"});
  EXPECT_EQ(joiner.wait(30s), 1) << joiner.err();
  EXPECT_NE(joiner.err().find("sent more than we could take"), std::string::npos) << joiner.err();
}

}  // namespace
}  // namespace network_tests
