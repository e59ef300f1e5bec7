// A hostile peer for the network tests and benchmarks: ENet used directly, from many
// loopback addresses, doing what an honest joiner never does. Every mode stops by
// itself after SECONDS and prints its counts on one line.
//
//   ironpit_net_attacker silent PORT FIRST LAST SECONDS   connect from 127.0.0.FIRST..LAST,
//                                                          never greet, connect again when dropped
//   ironpit_net_attacker forged PORT FIRST LAST SECONDS   a bare CONNECT from each, every 5 s
//   ironpit_net_attacker guess PORT COUNT SECONDS         wrong codes as fast as answered, from
//                                                          COUNT addresses 127.0.1.1 on
//   ironpit_net_attacker resend PORT CODE COUNT RATE SECONDS   watch, then ask for the whole
//                                         screen COUNT times (RATE a second; 0: at once)
//   ironpit_net_attacker watch PORT CODE SECONDS          an honest watcher out of step every
//                                                          0.5 s: its longest wait for the screen
//   ironpit_net_attacker big PORT COUNT BYTES SECONDS     COUNT peers each send one BYTES packet
#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "net/protocol/protocol.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

ENetAddress loopback(int low_bytes, int port) {  // 127.0.0.1: 1; 127.0.1.2: 258
  ENetAddress a{};
  a.host = htonl(0x7F000000u | static_cast<unsigned>(low_bytes));
  a.port = static_cast<enet_uint16>(port);
  return a;
}

struct Client {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  std::uint32_t seq = 0;
};

Client client(int low_bytes, int port) {
  ENetAddress from = loopback(low_bytes, 0);
  Client c;
  c.host = enet_host_create(&from, 1, 1, 0, 0);
  if (c.host == nullptr) {
    std::fprintf(stderr, "cannot bind 127.0.%d.%d\n", low_bytes >> 8, low_bytes & 255);
    std::exit(2);
  }
  c.host->maximumPacketSize = 64 * 1024 * 1024;
  const ENetAddress to = loopback(1, port);
  c.peer = enet_host_connect(c.host, &to, 1, 0);
  enet_peer_timeout(c.peer, 0, 1000, 2000);  // a silent drop is noticed soon
  return c;
}

void send(Client& c, const std::vector<std::uint8_t>& bytes) {
  enet_peer_send(c.peer, 0,
                 enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
}

// Connections that never greet; each dropped one connects again at once.
int silent(int port, int first, int last, int seconds) {
  std::vector<Client> clients;
  for (int b = first; b <= last; ++b) clients.push_back(client(b, port));
  int connects = static_cast<int>(clients.size()), made = 0;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    for (Client& c : clients) {
      ENetEvent e;
      while (enet_host_service(c.host, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT) ++made;
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
          const ENetAddress to = loopback(1, port);
          c.peer = enet_host_connect(c.host, &to, 1, 0);
          enet_peer_timeout(c.peer, 0, 1000, 2000);
          ++connects;
        }
      }
    }
    std::this_thread::sleep_for(2ms);
  }
  std::printf("silent: %d connects, %d made\n", connects, made);
  for (Client& c : clients) enet_host_destroy(c.host);
  return 0;
}

// ENet's CONNECT, as a client's first datagram: nobody need read the answer.
std::vector<std::uint8_t> connect_datagram(std::uint32_t connect_id) {
  std::vector<std::uint8_t> d;
  auto u8 = [&](unsigned v) { d.push_back(static_cast<std::uint8_t>(v)); };
  auto u16 = [&](unsigned v) { u8(v >> 8), u8(v); };
  auto u32 = [&](std::uint32_t v) { u16(v >> 16), u16(v & 0xFFFF); };
  u16(unsigned{ENET_PROTOCOL_HEADER_FLAG_SENT_TIME} | unsigned{ENET_PROTOCOL_MAXIMUM_PEER_ID});
  u16(0);  // sent time
  u8(unsigned{ENET_PROTOCOL_COMMAND_CONNECT} | unsigned{ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE});
  u8(0xFF);            // channel
  u16(1);              // reliable sequence number
  u16(0);              // outgoing peer id
  u8(0xFF), u8(0xFF);  // session ids
  u32(1392);           // mtu
  u32(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
  u32(1);  // channels
  u32(0), u32(0);
  u32(ENET_PEER_PACKET_THROTTLE_INTERVAL), u32(2), u32(2);
  u32(connect_id);
  u32(0);
  return d;
}

int forged(int port, int first, int last, int seconds) {
  std::vector<int> sockets;
  for (int b = first; b <= last; ++b) {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000000u | static_cast<unsigned>(b));
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 2;
    sockets.push_back(s);
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::mt19937 random(7);
  int sent = 0;
  for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
    for (int s : sockets) {
      const auto d = connect_datagram(static_cast<std::uint32_t>(random()));
      ::sendto(s, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      ++sent;
    }
    for (int i = 0; i < 500 && Clock::now() < end; ++i) std::this_thread::sleep_for(10ms);
  }
  std::printf("forged: %d connects sent\n", sent);
  for (int s : sockets) ::close(s);
  return 0;
}

// Waits for the connection; then, with a code, greets and waits for the answer.
enum class Answer { none, welcome, code, too_soon, other };
Answer join(Client& c, Clock::time_point until, const std::string& code, net::Role role) {
  ENetEvent e;
  bool connected = false;
  Answer answer = Answer::none;
  while (Clock::now() < until) {
    if (enet_host_service(c.host, &e, 1) <= 0) continue;
    if (e.type == ENET_EVENT_TYPE_DISCONNECT) return answer;
    if (e.type == ENET_EVENT_TYPE_CONNECT) {
      connected = true;
      send(c, net::hello_message(c.seq++, net::protocol_version, role, code));
    }
    if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
    const auto msg = net::parse_message({e.packet->data, e.packet->dataLength});
    enet_packet_destroy(e.packet);
    if (!msg) continue;
    if (msg->type == net::Type::welcome) return Answer::welcome;
    if (msg->type == net::Type::refused)
      return msg->reason == net::Refusal::code       ? Answer::code
             : msg->reason == net::Refusal::too_soon ? Answer::too_soon
                                                     : Answer::other;
  }
  (void)connected;
  return answer;
}

// 16 connections at a time, each with a wrong code and, once answered, again from the
// next of COUNT addresses (127.0.1.1 on), so that each address waits as little as can be.
int guess(int port, int count, int seconds) {
  struct Guesser {
    Client c;
    Clock::time_point give_up;
  };
  auto address = [](int i) { return (1 + i / 250) << 8 | (1 + i % 250); };
  auto start_one = [&](int i) {
    Guesser g{client(address(i), port), Clock::now() + 3s};
    return g;
  };
  std::vector<Guesser> guessers;
  int next = 0;
  for (; next < std::min(count, 16); ++next) guessers.push_back(start_one(next));
  long looked_at = 0, too_soon = 0;
  const auto start = Clock::now(), end = start + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    for (std::size_t i = 0; i < guessers.size(); ++i) {
      Guesser& g = guessers[i];
      bool again = Clock::now() > g.give_up;
      ENetEvent e;
      while (!again && enet_host_service(g.c.host, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT)
          send(g.c,
               net::hello_message(g.c.seq++, net::protocol_version, net::Role::player, "WRNGCDE2"));
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) again = true;
        if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        const auto msg = net::parse_message({e.packet->data, e.packet->dataLength});
        if (msg && msg->type == net::Type::refused) {
          looked_at += msg->reason == net::Refusal::code;
          too_soon += msg->reason == net::Refusal::too_soon;
          again = true;
        }
        enet_packet_destroy(e.packet);
      }
      if (!again) continue;
      enet_peer_disconnect_now(g.c.peer, 0);  // the host's place is free at once
      enet_host_destroy(g.c.host);
      g = start_one(next++ % count);
    }
  }
  for (Guesser& g : guessers) enet_host_destroy(g.c.host);
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("guess: %ld codes looked at (%.0f a second), %ld told to wait\n", looked_at,
              looked_at / s, too_soon);
  return 0;
}

int resend(int port, const std::string& code, int count, int rate, int seconds) {
  Client c = client(1, port);
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  if (join(c, Clock::now() + 5s, code, net::Role::spectator) != Answer::welcome) {
    std::printf("resend: not let in\n");
    return 1;
  }
  const auto start = Clock::now();
  int sent = 0;
  while (Clock::now() < end) {
    const int due =
        rate == 0
            ? count
            : static_cast<int>(rate * std::chrono::duration<double>(Clock::now() - start).count());
    for (; sent < std::min(due, count); ++sent)
      send(c, net::simple_message(net::Type::resend, c.seq++));
    ENetEvent e;
    while (enet_host_service(c.host, &e, 0) > 0)
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    std::this_thread::sleep_for(1ms);
  }
  std::printf("resend: %d asked, %u bytes received\n", sent, c.host->totalReceivedData);
  enet_host_destroy(c.host);
  return 0;
}

// An honest watcher out of step every half second: the longest wait for its screen.
int watch(int port, const std::string& code, int seconds) {
  Client c = client(1, port);
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  if (join(c, Clock::now() + 5s, code, net::Role::spectator) != Answer::welcome) {
    std::printf("watch: not let in\n");
    return 1;
  }
  double longest = 0;
  int asks = 0, answers = 0;
  bool waiting = false;
  auto asked = Clock::now(), next = asked;
  while (Clock::now() < end) {
    if (!waiting && Clock::now() >= next) {
      send(c, net::simple_message(net::Type::resend, c.seq++));
      asked = Clock::now();
      next = asked + 500ms;
      waiting = true;
      ++asks;
    }
    ENetEvent e;
    if (enet_host_service(c.host, &e, 1) <= 0) continue;
    if (e.type == ENET_EVENT_TYPE_DISCONNECT) break;
    if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
    if (e.packet->dataLength > 0 &&
        e.packet->data[0] == static_cast<std::uint8_t>(net::Type::whole) && waiting) {
      longest = std::max(longest, std::chrono::duration<double>(Clock::now() - asked).count());
      waiting = false;
      ++answers;
    }
    enet_packet_destroy(e.packet);
  }
  if (waiting)
    longest = std::max(longest, std::chrono::duration<double>(Clock::now() - asked).count());
  std::printf("watch: longest wait for a screen %.2f s, %d of %d asks answered\n", longest, answers,
              asks);
  enet_host_destroy(c.host);
  return 0;
}

int big(int port, int count, int bytes, int seconds) {
  std::vector<Client> clients;
  for (int i = 0; i < count; ++i) clients.push_back(client(2 + i, port));
  const std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes), 0x55);
  int delivered = 0;
  std::vector<bool> sent(clients.size());
  for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
    for (std::size_t i = 0; i < clients.size(); ++i) {
      ENetEvent e;
      while (enet_host_service(clients[i].host, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT && !sent[i]) {
          send(clients[i], data);
          sent[i] = true;
        }
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      }
    }
    std::this_thread::sleep_for(1ms);
  }
  for (Client& c : clients) {
    // Acknowledged through: nothing of it left to send or waiting for an answer.
    if (c.peer->state == ENET_PEER_STATE_CONNECTED &&
        enet_list_empty(&c.peer->sentReliableCommands) &&
        enet_list_empty(&c.peer->outgoingCommands))
      ++delivered;
    enet_host_destroy(c.host);
  }
  std::printf("big: %d of %d packets delivered\n", delivered, count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (enet_initialize() != 0) return 2;
  const std::vector<std::string> a(argv + 1, argv + argc);
  auto n = [&](std::size_t i) { return i < a.size() ? std::atoi(a[i].c_str()) : 0; };
  const std::string mode = a.empty() ? "" : a[0];
  int rc = 2;
  if (mode == "silent" && a.size() == 5) rc = silent(n(1), n(2), n(3), n(4));
  if (mode == "forged" && a.size() == 5) rc = forged(n(1), n(2), n(3), n(4));
  if (mode == "guess" && a.size() == 4) rc = guess(n(1), n(2), n(3));
  if (mode == "resend" && a.size() == 6) rc = resend(n(1), a[2], n(3), n(4), n(5));
  if (mode == "watch" && a.size() == 4) rc = watch(n(1), a[2], n(3));
  if (mode == "big" && a.size() == 5) rc = big(n(1), n(2), n(3), n(4));
  if (rc == 2 && mode.empty()) std::fprintf(stderr, "usage: see the top of attacker.cpp\n");
  std::fflush(stdout);
  enet_deinitialize();
  return rc;
}
