// The room server's limits against many hostile addresses, the real program on the
// loopback: clients from 127.x.y.z source addresses, or IPv6 addresses named by the
// trusted proxy's X-Forwarded-For, each counted by its group.
#include <utility>  // before Asio: Boost 1.74's Asio uses std::exchange

#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <memory>
#include <optional>
#include <thread>

#include "background.hpp"
#include "http_exchange.hpp"
#include "net/admission/address_limits.hpp"
#include "net/protocol/protocol.hpp"

namespace network_tests {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// Every wait of a client: generous for a loaded machine.
constexpr auto deadline = 20s;

// A joiner's WebSocket from a source address of its own, every step bounded by the
// deadline. A step that fails leaves it closed.
class Joiner {
 public:
  Joiner(asio::io_context& io, const std::string& from, int port, const std::string& target,
         const std::string& forwarded_for = "")
      : io_(io), ws_(io) {
    beast::error_code ec;
    auto& s = ws_.next_layer();
    s.open(tcp::v4(), ec);
    if (!ec) s.bind({asio::ip::make_address(from), 0}, ec);
    if (!ec)
      s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
    if (ec) return;
    ws_.set_option(websocket::stream_base::decorator([forwarded_for](websocket::request_type& r) {
      if (!forwarded_for.empty()) r.set("X-Forwarded-For", forwarded_for);
    }));
    ok_ = step([&](auto done) {
      ws_.async_handshake("127.0.0.1:" + std::to_string(port), target,
                          [done](beast::error_code e) { done(e); });
    });
    ws_.binary(true);
  }
  bool ok() const { return ok_; }

  // Sends a player's or a watcher's hello, then reads until the welcome or a refusal.
  std::optional<net::Message> hello(net::Role role, const std::string& code = "") {
    const auto bytes = net::hello_message(0, net::protocol_version, role, code);
    if (!ok_ || !step([&](auto done) {
          ws_.async_write(asio::buffer(bytes),
                          [done](beast::error_code e, std::size_t) { done(e); });
        }))
      return std::nullopt;
    return next([](const net::Message& m) {
      return m.type == net::Type::welcome || m.type == net::Type::refused;
    });
  }

  // Sends keys as a seat types them.
  bool type(std::string_view keys) {
    std::vector<platform::Key> k;
    for (const char c : keys) k.emplace_back(std::string_view(&c, 1));
    const auto bytes = net::keys_message(1, k);
    return ok_ && step([&](auto done) {
             ws_.async_write(asio::buffer(bytes),
                             [done](beast::error_code e, std::size_t) { done(e); });
           });
  }

  // Reads until a message for which `wanted` holds; nullopt when the connection ends.
  template <class Wanted>
  std::optional<net::Message> next(Wanted wanted) {
    while (ok_) {
      in_.consume(in_.size());
      ok_ = step([&](auto done) {
        ws_.async_read(in_, [done](beast::error_code e, std::size_t) { done(e); });
      });
      if (!ok_) break;
      const auto data = in_.cdata();
      auto m = net::parse_message({static_cast<const std::uint8_t*>(data.data()), data.size()});
      if (m && m->type == net::Type::whole)
        std::copy(m->body.begin(), m->body.end(), screen.begin());
      if (m && m->type == net::Type::changes) net::apply_changes(screen, m->body);
      if (m && m->type == net::Type::rows) net::apply_rows(screen, *m);
      if (m && wanted(*m)) return m;
    }
    return std::nullopt;
  }

 private:
  // Runs one asynchronous operation to its end or the deadline.
  template <class Start>
  bool step(Start start) {
    bool done = false;
    beast::error_code result;
    start([&](beast::error_code e) {
      done = true;
      result = e;
    });
    io_.restart();
    io_.run_for(deadline);
    if (!done) {
      beast::error_code ignored;
      ws_.next_layer().close(ignored);
      io_.restart();
      io_.run();
    }
    return done && !result;
  }

 public:
  net::ScreenSnapshot screen{};  // as the messages read so far make it

 private:
  asio::io_context& io_;
  websocket::stream<tcp::socket> ws_;
  beast::flat_buffer in_;
  bool ok_ = false;
};

std::unique_ptr<Background> start_server(int port, std::vector<std::string> options) {
  options.insert(options.begin(), "--serve=127.0.0.1:" + std::to_string(port));
  auto server = std::make_unique<Background>(options);
  EXPECT_TRUE(server->wait_for_err("serving rooms on", deadline)) << server->err();
  return server;
}

// An HTTP request from a source address of its own; the answer's header.
std::string request_from(const std::string& from, int port, const std::string& text) {
  asio::io_context io;
  tcp::socket s(io);
  beast::error_code ec;
  s.open(tcp::v4(), ec);
  if (!ec) s.bind({asio::ip::make_address(from), 0}, ec);
  if (!ec) s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
  if (ec) return "";
  const int fd = s.native_handle();
  timeval limit{.tv_sec = 20, .tv_usec = 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
    answer.append(buffer, static_cast<std::size_t>(n));
    if (answer.find("\r\n\r\n") != std::string::npos) break;
  }
  return answer;
}

std::string upgrade_request(int port, const std::string& target, const std::string& xff = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
         (xff.empty() ? "" : "X-Forwarded-For: " + xff + "\r\n") + "\r\n";
}

TEST(AddressGroups, IPv6CountsByItsPrefixAndIPv4ByItsAddress) {
  const struct {
    std::string address;
    int prefix;
    std::string group;
  } cases[] = {
      {"203.0.113.7", 64, "203.0.113.7"},
      {"::ffff:203.0.113.7", 64, "203.0.113.7"},
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", 64, "2001:db8:1:2::/64"},
      {"2001:DB8:1:2::1", 64, "2001:db8:1:2::/64"},
      {"2001:db8:1:2:aaaa::1", 128, "2001:db8:1:2:aaaa::1/128"},
      {"2001:db8:1:2:aaaa::1", 48, "2001:db8:1::/48"},
      {"2001:db8:1:2:aaaa::1", 60, "2001:db8:1::/60"},
      {"2001:db8:1:1f::1", 60, "2001:db8:1:10::/60"},
      {"not an address", 64, "not an address"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(net::address_group(c.address, c.prefix), c.group) << c.address << " /" << c.prefix;
}

// Hostile address groups each hold as many connections as they may, seated in rooms of
// their own, more than the server holds in all: a player from a new address still
// loads /healthz, makes a room, and plays it with a friend.
TEST(RoomLimits, HostileAddressesLeaveRoomForAnHonestPlayer) {
  const int port = free_port();
  constexpr int per_address = 4, hostile = 30, total = 60;  // 120 wanted, 60 held
  auto server = start_server(
      port, {"--max-connections=" + std::to_string(total),
             "--connections-per-address=" + std::to_string(per_address), "--max-rooms=1000"});
  asio::io_context io;
  std::vector<std::unique_ptr<Joiner>> held;
  int seated = 0;
  for (int a = 0; a < hostile; ++a) {
    const std::string from = "127.0.1." + std::to_string(a + 1);
    auto maker = std::make_unique<Joiner>(io, from, port, "/net?room=new");
    const auto welcome = maker->hello(net::Role::player);
    if (!welcome || welcome->type != net::Type::welcome) continue;
    ++seated;
    const std::string code = welcome->code;
    held.push_back(std::move(maker));
    for (int w = 1; w < per_address; ++w) {
      auto watcher = std::make_unique<Joiner>(io, from, port, "/net?room=" + code + "&watch=1");
      const auto m = watcher->hello(net::Role::spectator, code);
      if (m && m->type == net::Type::welcome) ++seated;
      held.push_back(std::move(watcher));
    }
  }
  // They hold every place the server has (and took each other's at the end).
  EXPECT_GE(seated, total);
  const std::string health = request_from(
      "127.0.2.1", port, "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(status_line(health), "HTTP/1.1 200 OK");
  Joiner maker(io, "127.0.2.1", port, "/net?room=new");
  const auto made = maker.hello(net::Role::player);
  ASSERT_TRUE(made && made->type == net::Type::welcome) << server->out();
  EXPECT_EQ(made->seat, 1);
  Joiner friend_(io, "127.0.2.2", port, "/net?room=" + made->code);
  const auto joined = friend_.hello(net::Role::player, made->code);
  ASSERT_TRUE(joined && joined->type == net::Type::welcome) << server->out();
  EXPECT_EQ(joined->seat, 2);
  // Each is sent the screen (the title may be drawn whole before the friend comes).
  const auto screen = [](const net::Message& m) {
    return m.type == net::Type::changes || m.type == net::Type::rows || m.type == net::Type::whole;
  };
  EXPECT_TRUE(maker.next(screen)) << "the maker's screen comes";
  EXPECT_TRUE(friend_.next(screen)) << "the friend's screen comes";
}

// A full server, and an address with all its rooms, refuse a new room before the
// upgrade, so that a proxy may try another server; HEAD on /net tells a page why its
// WebSocket did not open.
// Rooms spread over the workers; each room's friend finds it by its code, and a key
// typed in it reaches its game and both its screens.
TEST(RoomWorkers, EachRoomIsFoundByItsCodeAndPlaysOnWhicheverWorkerHoldsIt) {
  const int port = free_port();
  constexpr int rooms = 6;
  auto server = start_server(port, {"--workers=3", "--rooms-per-address=10"});
  asio::io_context io;
  std::vector<std::unique_ptr<Joiner>> makers, friends;
  for (int r = 0; r < rooms; ++r) {
    makers.push_back(std::make_unique<Joiner>(io, "127.0.3.1", port, "/net?room=new"));
    const auto made = makers.back()->hello(net::Role::player);
    ASSERT_TRUE(made && made->type == net::Type::welcome) << server->out();
    friends.push_back(std::make_unique<Joiner>(io, "127.0.3.2", port, "/net?room=" + made->code));
    const auto joined = friends.back()->hello(net::Role::player, made->code);
    ASSERT_TRUE(joined && joined->type == net::Type::welcome && joined->seat == 2) << server->out();
  }
  const std::string health = request_from(
      "127.0.3.3", port, "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_NE(health.find("ok: 6 rooms"), std::string::npos) << health;
  for (int r = 0; r < rooms; ++r) {
    // The title's graphics wait for a key; the menu after it is text.
    const auto title = [](const Joiner& j) { return j.screen[net::snapshot::mode] == 1; };
    const auto text = [](const Joiner& j) { return j.screen[net::snapshot::mode] == 0; };
    for (Joiner* j : {makers[r].get(), friends[r].get()})
      ASSERT_TRUE(title(*j) || j->next([&](const net::Message&) { return title(*j); }))
          << "room " << r << ": the title comes";
    ASSERT_TRUE(makers[r]->type(" "));
    EXPECT_TRUE(makers[r]->next([&](const net::Message&) { return text(*makers[r]); }))
        << "room " << r << ": the maker sees the key";
    EXPECT_TRUE(friends[r]->next([&](const net::Message&) { return text(*friends[r]); }))
        << "room " << r << ": so does the friend";
  }
}

TEST(RoomLimits, ANewRoomIsRefusedBeforeTheUpgradeWithRetryAfter) {
  const struct {
    std::string name;
    std::vector<std::string> options;
    std::string second_from;  // where the second room=new comes from
    std::string status;
  } cases[] = {
      {"server full", {"--max-rooms=1"}, "127.0.3.2", "HTTP/1.1 503 Service Unavailable"},
      {"address's rooms", {"--rooms-per-address=1"}, "127.0.3.1", "HTTP/1.1 429 Too Many Requests"},
      {"another address",
       {"--rooms-per-address=1"},
       "127.0.3.2",
       "HTTP/1.1 101 Switching Protocols"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int port = free_port();
    auto server = start_server(port, c.options);
    asio::io_context io;
    Joiner first(io, "127.0.3.1", port, "/net?room=new");
    const auto made = first.hello(net::Role::player);
    ASSERT_TRUE(made && made->type == net::Type::welcome);
    const std::string up =
        request_from(c.second_from, port, upgrade_request(port, "/net?room=new"));
    EXPECT_EQ(status_line(up), c.status);
    const std::string head =
        request_from(c.second_from, port,
                     "HEAD /net?room=new HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    if (c.status.find(" 101 ") != std::string::npos) {
      EXPECT_EQ(status_line(head), "HTTP/1.1 426 Upgrade Required");
      EXPECT_EQ(header(head, "Retry-After"), "");
    } else {
      EXPECT_EQ(header(up, "Retry-After"), "60");
      EXPECT_EQ(status_line(head), c.status);
      EXPECT_EQ(header(head, "Retry-After"), "60");
    }
  }
}

// Through the trusted proxy, the addresses of one IPv6 /64 are one household: its rooms
// and its connections counted together, unless the prefix says otherwise.
TEST(RoomLimits, OneIPv6PrefixCountsAsOneAddress) {
  const struct {
    std::string prefix_option;
    int rooms;  // made from 2001:db8:1:2::1, ::2, ... while each stays
  } cases[] = {{"--ipv6-prefix=64", 2}, {"--ipv6-prefix=128", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix_option);
    const int port = free_port();
    auto server = start_server(port, {"--trusted-proxy=127.0.0.1", "--rooms-per-address=2",
                                      "--rooms-per-minute=100", c.prefix_option});
    asio::io_context io;
    std::vector<std::unique_ptr<Joiner>> makers;
    int made = 0;
    for (int i = 1; i <= 5; ++i) {
      const std::string from = "2001:db8:1:2::" + std::to_string(i);
      auto maker = std::make_unique<Joiner>(io, "127.0.0.1", port, "/net?room=new", from);
      const auto m = maker->ok() ? maker->hello(net::Role::player) : std::nullopt;
      if (m && m->type == net::Type::welcome) ++made;
      makers.push_back(std::move(maker));
    }
    EXPECT_EQ(made, c.rooms);
    // Another /64 makes its own.
    Joiner other(io, "127.0.0.1", port, "/net?room=new", "2001:db8:1:3::1");
    const auto m = other.hello(net::Role::player);
    EXPECT_TRUE(m && m->type == net::Type::welcome);
  }
}

// "new" in any case and with blanks makes a room; a room nobody joins ends, its maker
// told why, and gives its place among its address's rooms back.
TEST(RoomLimits, NewInAnyCaseMakesARoomThatEndsWhenNobodyJoins) {
  const int port = free_port();
  auto server = start_server(port, {"--unjoined-timeout=1", "--rooms-per-address=1"});
  asio::io_context io;
  for (const std::string room : {"NEW", "%20new%20", "New"}) {
    SCOPED_TRACE(room);
    {
      Joiner maker(io, "127.0.4.1", port, "/net?room=" + room);
      const auto made = maker.hello(net::Role::player);
      ASSERT_TRUE(made && made->type == net::Type::welcome);
      EXPECT_EQ(made->seat, 1);
      const auto notice =
          maker.next([](const net::Message& m) { return m.type == net::Type::notice && m.final; });
      ASSERT_TRUE(notice);
      EXPECT_EQ(notice->text, "The room has ended: nobody joined it in 1 second.");
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::string health;
    while ((health = get(port, "/healthz")).find("ok: 0 rooms") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(20ms);
    ASSERT_NE(health.find("ok: 0 rooms"), std::string::npos) << health;
  }
}

// A code of no room is not blamed on idle players: the room may have ended, or the
// server restarted.
TEST(RoomLimits, AnUnknownRoomIsSaidToBeNotOnThisServer) {
  const int port = free_port();
  auto server = start_server(port, {});
  Background joiner(
      {"--headless", "--join=http://127.0.0.1:" + std::to_string(port) + "/?room=ZZZZZZZZ"});
  EXPECT_EQ(joiner.wait(deadline), 1) << joiner.err();
  EXPECT_NE(joiner.err().find("no room of that code on this server (it may have ended, or the "
                              "server restarted)"),
            std::string::npos)
      << joiner.err();
  EXPECT_EQ(joiner.err().find("nobody"), std::string::npos) << joiner.err();
}

}  // namespace
}  // namespace network_tests
