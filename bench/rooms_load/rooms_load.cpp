// The room server under load: a load generator of its own. For each count of rooms it
// starts the real server pinned to one core, makes that many rooms through WebSockets
// on the loopback, two clients each, seat one types the set-up into a match, and then
// both type at a person's rate (8 keys a second each) while the arena runs at its pace
// (20 passes a second). It reports the server's processor share, its memory per room,
// and the time from a key to the next screen change a client receives.
// Usage: ironpit_rooms_load [--rooms=100,500,1000] [--seconds=10] [--core=0]
#include <utility>  // before Asio: Boost 1.74's Asio uses std::exchange

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/protocol/protocol.hpp"
#include "net/web/web_client.hpp"

namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace net;

struct Figures {
  std::vector<double> latencies_ms;  // key to the next screen change
  int in_match = 0;                  // rooms whose clients saw the arena
  int failed = 0;                    // clients refused or cut
};

class Client : public std::enable_shared_from_this<Client> {
 public:
  Client(asio::io_context& io, int port, Figures& f, unsigned seed)
      : port_(port), figures_(f), io_(io), timer_(io), random_(seed) {}

  // Joins `room` ("new" or a code); `done(code)` once welcomed.
  void join(std::string room, std::function<void(const std::string&)> done) {
    welcomed_ = std::move(done);
    link_ = std::make_unique<WebClient>(io_,
                                        WebClientSettings{.host = "127.0.0.1",
                                                          .port = static_cast<std::uint16_t>(port_),
                                                          .target = "/net?room=" + room});
    auto self = shared_from_this();
    link_->on_event([self] { self->receive(); });
    link_->connect(Clock::now() + 10s, [self](const std::string& error) {
      if (!error.empty()) return self->fail();
      self->send(hello_message(self->seq_++, protocol_version, Role::player, ""));
    });
  }

  // Types `script` (a step per key, `pause` after each), then a walk at 8 keys a second.
  void play(std::vector<std::pair<char, std::chrono::milliseconds>> script) {
    script_ = std::move(script);
    step();
  }
  bool saw_arena() const { return saw_arena_; }
  void stop() {
    stopped_ = true;
    timer_.cancel();
    if (link_) link_->cut();
  }

 private:
  void fail() {
    if (stopped_) return;
    ++figures_.failed;
    stopped_ = true;
  }
  void send(const std::vector<std::uint8_t>& bytes) { link_->send(bytes); }
  void key(char c) {
    const platform::Key k(std::string_view(&c, 1));
    send(keys_message(seq_++, std::span(&k, 1)));
    if (!waiting_) waiting_ = Clock::now();
  }
  void step() {
    if (stopped_) return;
    std::chrono::milliseconds pause = 125ms;
    if (next_ < script_.size()) {
      key(script_[next_].first);
      pause = script_[next_++].second;
    } else {
      walking_ = true;
      key("wasd"[random_() % 4]);
    }
    timer_.expires_after(pause);
    timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
      if (!ec) self->step();
    });
  }
  void receive() {
    while (const auto bytes = link_->take()) receive(*bytes);
    if (link_->gone()) fail();
  }
  void receive(const std::vector<std::uint8_t>& bytes) {
    const auto m = parse_message(bytes);
    if (!m) return;
    if (m->type == Type::welcome && welcomed_) {
      auto done = std::move(welcomed_);
      welcomed_ = nullptr;
      done(m->code);
    } else if (m->type == Type::refused) {
      fail();
    } else if (m->type == Type::changes) {
      if (waiting_ && walking_)
        figures_.latencies_ms.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - *waiting_).count());
      waiting_.reset();
      // The arena's bottom-left corner: a match is on the screen.
      for (std::size_t i = 0; i + 5 <= m->body.size() && !saw_arena_; ++i)
        if (m->body[i] == 0x01 && walking_) saw_arena_ = true;
    }
  }

  int port_;
  Figures& figures_;
  asio::io_context& io_;
  std::unique_ptr<WebClient> link_;
  asio::steady_timer timer_;
  std::mt19937 random_;
  std::uint32_t seq_ = 0;
  std::function<void(const std::string&)> welcomed_;
  std::vector<std::pair<char, std::chrono::milliseconds>> script_;
  std::size_t next_ = 0;
  std::optional<Clock::time_point> waiting_;
  bool walking_ = false, stopped_ = false, saw_arena_ = false;
};

// The server's processor time in seconds, and its resident memory in KiB.
std::pair<double, long> usage(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string f;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i)
    if (i == 14 || i == 15) ticks += std::stod(f);
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  long rss = 0;
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) rss = std::stol(line.substr(6));
  return {ticks / static_cast<double>(sysconf(_SC_CLK_TCK)), rss};
}

pid_t start_server(const std::string& program, int port, int rooms, int core) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_setaffinity(0, sizeof set, &set);
    const std::string serve = "--serve=127.0.0.1:" + std::to_string(port);
    const std::string most = "--max-rooms=" + std::to_string(rooms + 10);
    std::freopen("/dev/null", "w", stdout);  // the log
    execl(program.c_str(), program.c_str(), serve.c_str(), most.c_str(),
          "--rooms-per-minute=100000", "--joins-per-minute=100000",
          "--connections-per-address=100000", "--pace=20", nullptr);
    _exit(127);
  }
  std::this_thread::sleep_for(500ms);
  return pid;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts = {100, 250, 500, 1000};
  int seconds = 10, core = 0;
  std::string program = IRONPIT_PROGRAM;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--rooms=", 0) == 0) {
      counts.clear();
      std::istringstream in(a.substr(8));
      for (std::string n; std::getline(in, n, ',');) counts.push_back(std::stoi(n));
    } else if (a.rfind("--seconds=", 0) == 0) {
      seconds = std::stoi(a.substr(10));
    } else if (a.rfind("--core=", 0) == 0) {
      core = std::stoi(a.substr(7));
    } else if (a.rfind("--program=", 0) == 0) {
      program = a.substr(10);
    }
  }
  std::printf(
      "rooms  server CPU (one core)  memory  per room  key to screen: median  p99    worst  in "
      "match  failed\n");
  for (const int rooms : counts) {
    const int port = 20000 + (getpid() % 20000);
    const pid_t server = start_server(program, port, rooms, core);
    const long rss_empty = usage(server).second;
    asio::io_context io;
    Figures figures;
    std::vector<std::shared_ptr<Client>> clients;
    using namespace std::chrono;
    const std::vector<std::pair<char, milliseconds>> set_up = {
        {'x', 600ms},  {'\r', 300ms}, {'A', 60ms},   {'n', 60ms},   {'n', 60ms},
        {'\r', 60ms},  {'B', 60ms},   {'o', 60ms},   {'b', 60ms},   {'\r', 200ms},
        {'\r', 200ms}, {'\r', 300ms}, {'2', 60ms},   {'\r', 100ms}, {'1', 60ms},
        {'\r', 100ms}, {'1', 60ms},   {'\r', 100ms}, {'2', 60ms},   {'\r', 500ms}};
    // Rooms made 50 a second, as people would come.
    asio::steady_timer pace(io);
    std::function<void(int)> make = [&](int i) {
      if (i >= rooms) return;
      auto one = std::make_shared<Client>(io, port, figures, static_cast<unsigned>(2 * i));
      auto two = std::make_shared<Client>(io, port, figures, static_cast<unsigned>(2 * i + 1));
      clients.push_back(one);
      clients.push_back(two);
      one->join("new", [&, one, two](const std::string& code) {
        two->join(code, [one, two, &set_up](const std::string&) {
          one->play(set_up);
          two->play({{'\r', 3900ms}});  // walks once seat one's set-up is through
        });
      });
      pace.expires_after(20ms);
      pace.async_wait([&, i](boost::system::error_code) { make(i + 1); });
    };
    make(0);
    // Ramp and set-up, then the measured stretch.
    const auto ramp = milliseconds(20 * rooms) + 6s;
    io.run_for(ramp);
    figures.latencies_ms.clear();
    const auto [cpu0, rss0] = usage(server);
    const auto t0 = steady_clock::now();
    io.run_for(seconds * 1s);
    const auto [cpu1, rss1] = usage(server);
    const double wall = duration<double>(steady_clock::now() - t0).count();
    int in_match = 0;
    for (std::size_t i = 0; i + 1 < clients.size(); i += 2)
      if (clients[i]->saw_arena() || clients[i + 1]->saw_arena()) ++in_match;
    for (auto& c : clients) c->stop();
    io.run_for(200ms);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::printf("%5d  %20.1f %%  %5.0f MiB  %5.0f KiB  %19.1f ms  %5.1f  %5.1f  %8d  %6d\n", rooms,
                100.0 * (cpu1 - cpu0) / wall, static_cast<double>(rss1) / 1024.0,
                static_cast<double>(rss1 - rss_empty) / rooms,
                percentile(figures.latencies_ms, 0.5), percentile(figures.latencies_ms, 0.99),
                percentile(figures.latencies_ms, 1.0), in_match, figures.failed);
    std::fflush(stdout);
    (void)rss0;
  }
}
