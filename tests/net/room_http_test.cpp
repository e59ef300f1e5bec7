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
#include <map>
#include <regex>
#include <sstream>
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

// /metrics: "name{labels}" -> value, every line of the answer's body a comment or a
// sample; an answer that is not the exposition format fails the test.
std::map<std::string, double> parse_metrics(const std::string& answer) {
  std::map<std::string, double> samples;
  const std::size_t body = answer.find("\r\n\r\n");
  EXPECT_NE(body, std::string::npos) << answer;
  if (body == std::string::npos) return samples;
  static const std::regex comment(R"(# (HELP|TYPE) ironpitbrawler_[a-z_]+ .+)");
  static const std::regex sample(
      R"((ironpitbrawler_[a-z_]+(\{[a-z_]+="[^"\\]*"(,[a-z_]+="[^"\\]*")*\})?) (-?[0-9.]+|\+Inf))");
  std::istringstream lines(answer.substr(body + 4));
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, comment)) continue;
    if (!std::regex_match(line, m, sample)) {
      ADD_FAILURE() << "not a sample: '" << line << "'";
      continue;
    }
    EXPECT_FALSE(samples.contains(m[1])) << "twice: " << line;
    samples[m[1]] = std::stod(m[4]);
  }
  return samples;
}

std::string metrics_request(int port, const std::string& more_headers) {
  return http_exchange(port, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                 "\r\n" + more_headers + "Connection: close\r\n\r\n");
}

// A joiner on a WebSocket of its own: its hello, and the welcome or refusal it gets.
struct Joiner {
  Joiner(asio::io_context& io, int port, const std::string& room) : ws(io) {
    ws.next_layer().connect(
        {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    ws.handshake("127.0.0.1:" + std::to_string(port), "/net?room=" + room);
    ws.binary(true);
    ws.write(asio::buffer(net::hello_message(0, net::protocol_version, net::Role::player, "")));
    for (int i = 0; i < 100; ++i) {
      beast::flat_buffer in;
      ws.read(in);
      const auto data = in.cdata();
      const auto m =
          net::parse_message({static_cast<const std::uint8_t*>(data.data()), data.size()});
      if (m && m->type == net::Type::welcome) {
        code = m->code;
        return;
      }
      if (m && m->type == net::Type::refused) return;
    }
  }
  websocket::stream<tcp::socket> ws;
  std::string code;  // "" when refused
};

// Polls `metric` until `holds` (twenty seconds at most); the last samples read.
template <class Holds>
std::map<std::string, double> metrics_until(int port, Holds holds) {
  std::map<std::string, double> m;
  for (const auto limit = std::chrono::steady_clock::now() + 20s;
       std::chrono::steady_clock::now() < limit; std::this_thread::sleep_for(20ms)) {
    m = parse_metrics(metrics_request(port, ""));
    if (holds(m)) break;
  }
  return m;
}

TEST_F(RoomHttp, MetricsAnswerTheLoopbackAloneAndCountRoomsJoinsAndLeaves) {
  // Only a scraper on this machine, not a request through a proxy.
  const std::string fresh = metrics_request(port_, "");
  ASSERT_EQ(status_line(fresh), "HTTP/1.1 200 OK") << fresh;
  EXPECT_EQ(header(fresh, "Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
  EXPECT_EQ(status_line(metrics_request(port_, "X-Forwarded-For: 203.0.113.7\r\n")),
            "HTTP/1.1 404 Not Found");
  auto m = parse_metrics(fresh);
  for (const char* zero :
       {"ironpitbrawler_rooms", "ironpitbrawler_rooms_made_total", "ironpitbrawler_players",
        "ironpitbrawler_rooms_restored_total", "ironpitbrawler_restore_seconds_count",
        "ironpitbrawler_disconnects_total{reason=\"closed\"}",
        "ironpitbrawler_refusals_total{reason=\"no_such_room\"}"}) {
    ASSERT_TRUE(m.contains(zero)) << zero << "\n" << fresh;
    EXPECT_EQ(m[zero], 0) << zero;
  }

  asio::io_context io;
  Joiner ann(io, port_, "new");
  ASSERT_FALSE(ann.code.empty());
  Joiner bob(io, port_, ann.code);
  ASSERT_EQ(bob.code, ann.code);
  Joiner wrong(io, port_, "ZZZZZZZZ");
  EXPECT_TRUE(wrong.code.empty());
  m = metrics_until(port_, [](auto& m) {
    return m["ironpitbrawler_players"] == 2 &&
           m["ironpitbrawler_refusals_total{reason=\"no_such_room\"}"] == 1;
  });
  EXPECT_EQ(m["ironpitbrawler_rooms"], 1);
  EXPECT_EQ(m["ironpitbrawler_rooms_made_total"], 1);
  EXPECT_EQ(m["ironpitbrawler_players"], 2);
  EXPECT_EQ(m["ironpitbrawler_watchers"], 0);
  EXPECT_EQ(m["ironpitbrawler_joins_total{as=\"player\"}"], 2);
  EXPECT_EQ(m["ironpitbrawler_refusals_total{reason=\"no_such_room\"}"], 1);
  EXPECT_GT(m["ironpitbrawler_received_bytes_total"], 0);
  EXPECT_GT(m["ironpitbrawler_sent_bytes_total"], 0);
  // Each histogram's buckets add up: never fewer below a larger bound, +Inf the count.
  for (const std::string h : {"pass_lateness_seconds", "restore_seconds"}) {
    const std::string bucket = "ironpitbrawler_" + h + "_bucket{le=\"";
    double below = 0;
    for (const char* le : {"0.001", "0.01", "0.1", "+Inf"}) {
      ASSERT_TRUE(m.contains(bucket + le + "\"}")) << h << " " << le;
      EXPECT_GE(m[bucket + le + "\"}"], below) << h << " " << le;
      below = m[bucket + le + "\"}"];
    }
    EXPECT_EQ(below, m["ironpitbrawler_" + h + "_count"]) << h;
  }

  // Bob goes; then the server stops, its room with it.
  bob.ws.close(websocket::close_code::normal);
  m = metrics_until(port_, [](auto& m) { return m["ironpitbrawler_players"] == 1; });
  EXPECT_EQ(m["ironpitbrawler_disconnects_total{reason=\"closed\"}"], 1);
  EXPECT_EQ(m["ironpitbrawler_rooms_ended_total"], 0);
  ::kill(server_->pid(), SIGTERM);
  server_->wait(20s);
  const std::string log = server_->out();
  EXPECT_TRUE(std::regex_search(
      log, std::regex(R"(^\S+ started - - version \S+ symbol - workers \d+ max-rooms 1000 .* )"
                      R"(listen 127\.0\.0\.1:)" +
                          std::to_string(port_) + "$",
                      std::regex::multiline)))
      << log;
  EXPECT_NE(log.find(" left " + ann.code + " 127.0.0.1 seat 2 closed\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" left " + ann.code + " 127.0.0.1 seat 1 stop\n"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with(" stopped - - -\n")) << log;
}

TEST(RoomHttpIdle, AJoinerSilentForTheIdleTimeoutLeavesAsIdleAndOneThatClosesAsClosed) {
  const int port = free_port();
  Background server({"--serve=127.0.0.1:" + std::to_string(port), "--idle-timeout=2"});
  ASSERT_TRUE(server.wait_for_err("serving rooms on")) << server.err();
  asio::io_context io;
  // Ann makes a room and says nothing more; Bob joins it and closes while he talks.
  Joiner ann(io, port, "new");
  ASSERT_FALSE(ann.code.empty());
  Joiner bob(io, port, ann.code);
  ASSERT_EQ(bob.code, ann.code);
  bob.ws.close(websocket::close_code::normal);
  const auto m = metrics_until(port, [](auto& m) {
    return m["ironpitbrawler_disconnects_total{reason=\"idle\"}"] == 1 &&
           m["ironpitbrawler_disconnects_total{reason=\"closed\"}"] == 1;
  });
  EXPECT_EQ(m.at("ironpitbrawler_disconnects_total{reason=\"idle\"}"), 1);
  EXPECT_EQ(m.at("ironpitbrawler_disconnects_total{reason=\"closed\"}"), 1);
  EXPECT_EQ(m.at("ironpitbrawler_players"), 0);
  const std::string log = server.out();
  EXPECT_NE(log.find(" left " + ann.code + " 127.0.0.1 seat 1 idle\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" left " + ann.code + " 127.0.0.1 seat 2 closed\n"), std::string::npos) << log;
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
