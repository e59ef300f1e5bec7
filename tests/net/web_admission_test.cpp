// The host's WebSocket peers under its admission table, the real program on the
// loopback and small clients of Beast's own from several loopback addresses: a silent
// peer is cut at its greeting deadline, strangers get only the places kept for them
// while a real joiner still gets in, and a peer that reads nothing is cut at its
// queue's cap, its place then free for another.
#include <utility>  // before Asio: Boost 1.74's Asio uses std::exchange

#include <gtest/gtest.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <memory>
#include <optional>
#include <thread>

#include "background.hpp"
#include "net/protocol/protocol.hpp"

namespace network_tests {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string code = "W3BA-DM7T";  // as shown; a hello carries it plain

// One WebSocket peer from a loopback address of its own choosing. One read is always
// under way once it reads; each wait for a message lasts a second at most.
class WebPeer {
 public:
  WebPeer(const std::string& from, int port, int receive_buffer = 0) {
    tcp::socket& s = ws_.next_layer();
    beast::error_code ec;
    s.open(tcp::v4(), ec);
    if (receive_buffer > 0)
      s.set_option(asio::socket_base::receive_buffer_size(receive_buffer), ec);
    s.bind({asio::ip::make_address(from), 0}, ec);
    s.connect({asio::ip::make_address("127.0.0.1"), static_cast<std::uint16_t>(port)}, ec);
    if (ec) return;
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/net", ec);
    upgraded_ = !ec;
    ws_.binary(true);
  }
  bool upgraded() const { return upgraded_; }

  void send(std::vector<std::uint8_t> bytes) {
    if (cut_) return;
    out_ = std::move(bytes);
    bool sent = false;
    ws_.async_write(asio::buffer(out_), [this, &sent](beast::error_code ec, std::size_t) {
      sent = true;
      cut_ = cut_ || static_cast<bool>(ec);
    });
    run_until([&] { return sent; }, 5s);
  }
  void hello(net::Role role) {
    send(net::hello_message(seq_++, net::protocol_version, role, "W3BADM7T"));
  }
  void ask_whole() { send(net::simple_message(net::Type::resend, seq_++)); }

  // The next message; nullopt when none came within a second or the host cut it.
  std::optional<net::Message> next() {
    if (came_.empty() && !cut_) {
      read();
      run_until([&] { return !came_.empty() || cut_; }, 1s);
    }
    if (came_.empty()) return std::nullopt;
    const net::Message m = came_.front();
    came_.erase(came_.begin());
    return m;
  }
  // Welcomed into the game, or why not (version when nothing came).
  std::optional<net::Refusal> join(net::Role role) {
    hello(role);
    for (int i = 0; i < 5; ++i) {
      const auto m = next();
      if (m && m->type == net::Type::refused) return m->reason;
      if (m && m->type == net::Type::welcome) return std::nullopt;
    }
    return net::Refusal::version;
  }
  // Reads what comes until the host cuts the connection (true) or `limit` passes.
  bool cut_within(std::chrono::seconds limit) {
    for (const auto until = Clock::now() + limit; !cut_ && Clock::now() < until;) next();
    return cut_;
  }

 private:
  void read() {
    if (reading_ || cut_) return;
    reading_ = true;
    ws_.async_read(in_, [this](beast::error_code ec, std::size_t) {
      reading_ = false;
      if (ec) {
        cut_ = true;
        return;
      }
      const auto data = in_.cdata();
      if (const auto m =
              net::parse_message({static_cast<const std::uint8_t*>(data.data()), data.size()}))
        came_.push_back(*m);
      in_.consume(in_.size());
      read();
    });
  }
  template <class Done>
  void run_until(Done done, std::chrono::milliseconds limit) {
    io_.restart();
    for (const auto until = Clock::now() + limit; !done() && io_.run_one_until(until) > 0;) {
    }
  }

  asio::io_context io_{1};
  websocket::stream<tcp::socket> ws_{io_};
  beast::flat_buffer in_;
  std::vector<std::uint8_t> out_;
  std::vector<net::Message> came_;
  bool upgraded_ = false;
  std::uint32_t seq_ = 0;
  bool reading_ = false, cut_ = false;
};

class WebAdmission : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = free_port();
    host_ = std::make_unique<Background>(
        std::vector<std::string>{"--headless", "--host=127.0.0.1:" + std::to_string(port_),
                                 "--code=" + code, "--keys={idle:30000}", "zoom"});
    ASSERT_TRUE(host_->wait_for_err("join: http://127.0.0.1:" + std::to_string(port_)))
        << host_->err();
  }
  std::unique_ptr<WebPeer> peer(const std::string& from, int receive_buffer = 0) {
    return std::make_unique<WebPeer>(from, port_, receive_buffer);
  }
  int port_ = 0;
  std::unique_ptr<Background> host_;
};

TEST_F(WebAdmission, ASilentPeerIsCutAtItsGreetingDeadline) {
  const auto silent = peer("127.0.0.1");
  ASSERT_TRUE(silent->upgraded());
  EXPECT_FALSE(silent->cut_within(1s));  // it has its time
  EXPECT_TRUE(silent->cut_within(5s));   // 3 s from its upgrade
  // One that greets in time is let in.
  const auto greeting = peer("127.0.0.1");
  ASSERT_TRUE(greeting->upgraded());
  EXPECT_EQ(greeting->join(net::Role::spectator), std::nullopt);
}

TEST_F(WebAdmission, StrangersTakeOnlyTheirPlacesAndARealJoinerStillGetsIn) {
  // Two places not yet let in for one address, eight in all.
  std::vector<std::unique_ptr<WebPeer>> silent;
  struct Case {
    const char* from;
    bool upgraded;
  };
  for (const Case& c :
       {Case{"127.0.0.10", true}, Case{"127.0.0.10", true}, Case{"127.0.0.10", false},
        Case{"127.0.0.11", true}, Case{"127.0.0.11", true}, Case{"127.0.0.12", true},
        Case{"127.0.0.12", true}, Case{"127.0.0.13", true}, Case{"127.0.0.13", true},
        Case{"127.0.0.14", false}}) {
    silent.push_back(peer(c.from));
    EXPECT_EQ(silent.back()->upgraded(), c.upgraded) << c.from << ", peer " << silent.size();
  }
  // A second on, a newcomer of good standing takes the place of one kept silent.
  std::this_thread::sleep_for(1200ms);
  const auto player = peer("127.0.0.20");
  ASSERT_TRUE(player->upgraded());
  EXPECT_EQ(player->join(net::Role::player), std::nullopt);
  EXPECT_TRUE(silent.front()->cut_within(1s));
  // A second player finds the game full: the place was the only one.
  const auto another = peer("127.0.0.21");
  ASSERT_TRUE(another->upgraded());
  EXPECT_EQ(another->join(net::Role::player), net::Refusal::full);
}

TEST_F(WebAdmission, APeerThatReadsNothingIsCutAtItsQueuesCap) {
  // A small receive buffer, so that what the host sends waits in its own queue.
  const auto idle = peer("127.0.0.30", 4096);
  ASSERT_TRUE(idle->upgraded());
  ASSERT_EQ(idle->join(net::Role::player), std::nullopt);
  // It asks for whole screens and reads none: they pile up, four a second.
  bool in = false;
  for (const auto until = Clock::now() + 30s; !in && Clock::now() < until;) {
    for (int i = 0; i < 10; ++i) {
      idle->ask_whole();
      std::this_thread::sleep_for(50ms);
    }
    const auto next = peer("127.0.0.31");
    in = next->upgraded() && next->join(net::Role::player) == std::nullopt;
  }
  EXPECT_TRUE(in) << "the player that reads nothing kept its place";
  EXPECT_TRUE(idle->cut_within(10s));
}

}  // namespace
}  // namespace network_tests
