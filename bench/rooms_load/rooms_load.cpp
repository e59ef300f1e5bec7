// The room server under load: a load generator of its own. For each count of rooms it
// starts the real server pinned to the server's cores, makes that many rooms through
// WebSockets on the loopback from threads of its own on the load cores (an epoll loop
// each), two clients a room; both seats type the set-up into a match and then walk to and
// fro beside their start squares at a person's rate (8 keys a second each) while the
// arena runs at 20 passes a second. Measured over a window: the server's processor share,
// memory, threads and context switches, each room's pace and the time from a key to the
// screen showing its move. --idle makes rooms of one player at the title screen instead,
// nobody typing, for what rooms cost while nothing happens.
// Usage: ironpit_rooms_load [--rooms=100,500,1000,2000,4000] [--seconds=15] [--idle]
//        [--server-cores=LIST] [--load-cores=LIST] [--server-args="..."] [--program=PATH]
//        [--rate=ROOMS_A_SECOND] [--no-pings]   (LIST as taskset's: 10-13 or 0,2,4-6)
// Without --load-cores, four threads on the first cores the server does not have.
#include <utility>  // before Asio: Boost 1.74's Asio uses std::exchange

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/protocol/protocol.hpp"
#include "net/web/web_client.hpp"
#include "screen_copy.hpp"

namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace rooms_load;

constexpr auto key_interval = 125ms;  // 8 keys a second
constexpr int pair_every = 8;         // one slot in 8 sends two keys, the next none
constexpr auto unshown_after = 1s;    // a key whose move has not shown by then is lost
constexpr auto cue_wait = 30s;        // for a set-up step's screen, under a busy server
constexpr std::uint8_t floor_glyph = 250;
constexpr double slow_pace = 19.5;  // passes a second; a room under it is disturbed

// The keys from the title screen to the first match of a fresh game, in turns: who
// types them and the text that must show first ("": none).
struct SetUpStep {
  int seat;
  std::string_view cue, keys;
};
constexpr std::array<SetUpStep, 8> set_up = {{
    {1, "", "x"},  // leaves the title screen
    {1, "Main Menu", "\r"},
    {1, "PLAYER ONE'S NAME:", "Ann\r"},
    {2, "PLAYER TWO'S NAME:", "Bob\r"},
    {1, "PLEASE CHOOSE COLOR", "\r"},  // the colours as they are
    {2, "PLEASE CHOOSE COLOR", "\r"},
    {1, "Ann you have 2 point", "1\r1\r"},  // strength, dexterity
    {2, "Bob you have 2 point", "1\r1\r"},
}};
constexpr std::string_view match_cue = "GAMES COMPLETED";  // row 13 in a match
constexpr std::string_view restart_keys = "oy\r";          // objects placed afresh

// Each seat's start square (row, column) and the neighbours to walk to, in order of
// preference, with the keys there and back.
struct Way {
  int dr, dc;
  char there, back;
};
struct Seat {
  int row, col;
  std::uint8_t glyph;
  std::array<Way, 2> ways;
};
constexpr std::array<Seat, 2> seats = {{
    {2, 2, 1, {{{0, 1, 'd', 'a'}, {1, 0, 's', 'w'}}}},
    {11, 41, 2, {{{0, -1, 'a', 'd'}, {-1, 0, 'w', 's'}}}},
}};

std::string server_args_text;  // --server-args, passed on to the server
bool pings = true;             // a ping a second from each client, as a page sends

// What one load thread measured in the window.
struct Figures {
  std::vector<double> all_ms, alone_ms;  // key to screen; the second of keys behind none
  std::vector<double> paces;             // each walking room's passes a second
  long lost = 0;                         // keys whose move never showed
  int cut = 0;                           // clients gone while measured
  double cpu_s = 0;                      // the thread's own processor time
};

class Room;

// One load thread: its epoll loop and its rooms.
struct Load {
  asio::io_context io{1};
  std::vector<std::shared_ptr<Room>> rooms;
  std::string host = "127.0.0.1";
  int port = 0;
  bool measuring = false;
  Figures figures;
  std::atomic<int> settled{0}, ready{0}, failed{0};  // rooms set up or given up
  std::vector<std::string> errors;                   // the first few, for the report
  void error(std::string e) {
    if (errors.size() < 3 && std::find(errors.begin(), errors.end(), e) == errors.end())
      errors.push_back(std::move(e));
  }
};

double thread_cpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One WebSocket client of a room: the hello, its screen, a ping a second as a page sends.
class Client : public std::enable_shared_from_this<Client> {
 public:
  Client(Load& load, std::string room) : load_(load), room_(std::move(room)), ping_(load.io) {}

  // `welcomed` once the first whole screen is in; `gone(why)` once refused or cut.
  void open(std::function<void()> welcomed, std::function<void(const std::string&)> gone) {
    welcomed_ = std::move(welcomed);
    gone_ = std::move(gone);
    link_ = std::make_unique<net::WebClient>(
        load_.io, net::WebClientSettings{.host = load_.host,
                                         .port = static_cast<std::uint16_t>(load_.port),
                                         .target = "/net?room=" + room_,
                                         // Without pings an idle screen sends nothing.
                                         .idle = pings ? 15s : 3600s});
    auto self = shared_from_this();
    link_->on_event([self] { self->receive(); });
    link_->connect(Clock::now() + 30s, [self](const std::string& error) {
      if (!error.empty()) return self->fail("connect: " + error);
      self->send(net::hello_message(self->seq_++, net::protocol_version, net::Role::player, ""));
      if (pings) self->ping();
    });
  }
  void keys(std::string_view text) {
    std::vector<platform::Key> keys;
    for (const char c : text) keys.emplace_back(std::string_view(&c, 1));
    send(net::keys_message(seq_++, keys));
  }
  void stop() {
    if (stopped_) return;
    stopped_ = true;
    ping_.cancel();
    if (!link_) return;
    link_->cut();
    // What the callbacks hold goes once they are out of the way.
    asio::post(load_.io, [self = shared_from_this()] {
      self->link_->on_event([] {});
      self->on_screen = nullptr;
      self->welcomed_ = nullptr;
      self->gone_ = nullptr;
    });
  }
  const ScreenCopy& screen() const { return screen_; }
  const std::string& code() const { return code_; }
  bool stopped() const { return stopped_; }
  std::function<void()> on_screen;  // after each change the copy has taken

 private:
  void send(const std::vector<std::uint8_t>& bytes) {
    if (!stopped_) link_->send(bytes);
  }
  void ping() {
    ping_.expires_after(1s);
    ping_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
      if (ec || self->stopped_) return;
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
      self->send(net::stamp_message(net::Type::ping, self->seq_++,
                                    static_cast<std::uint32_t>(ms.count())));
      self->ping();
    });
  }
  void fail(const std::string& why) {
    if (stopped_) return;
    auto gone = gone_;  // stop() lets it go
    stop();
    if (gone) gone(why);
  }
  void receive() {
    while (!stopped_) {
      const auto bytes = link_->take();
      if (!bytes) break;
      const auto m = net::parse_message(*bytes);
      if (!m) continue;
      if (m->type == net::Type::welcome) {
        code_ = m->code;
      } else if (m->type == net::Type::refused) {
        return fail("refused: " + net::refusal_text(m->reason, m->version));
      } else if (m->type == net::Type::notice && m->final) {
        return fail("let go: " + m->text);
      }
      switch (screen_.take(*m)) {
        case ScreenCopy::Took::broken: send(net::simple_message(net::Type::resend, seq_++)); break;
        case ScreenCopy::Took::screen:
          if (welcomed_) std::exchange(welcomed_, nullptr)();
          if (on_screen && !stopped_) on_screen();
          break;
        case ScreenCopy::Took::other: break;
      }
    }
    if (link_->gone()) fail(link_->failure().empty() ? "connection gone" : link_->failure());
  }

  Load& load_;
  std::string room_, code_;
  std::unique_ptr<net::WebClient> link_;
  asio::steady_timer ping_;
  ScreenCopy screen_;
  std::uint32_t seq_ = 0;
  std::function<void()> welcomed_;
  std::function<void(const std::string&)> gone_;
  bool stopped_ = false;
};

// One seat's walk in a match: a key every slot, to a floor square beside its start
// square and back. Measured: the time from a key to its move on the client's own screen;
// the room's pace from two keys sent together, which the game reads in two passes in a row.
class Walker {
 public:
  Walker(Load& load, Client& client, int seat, unsigned seed)
      : load_(load), client_(client), seat_(seats[seat - 1]), timer_(load.io), random_(seed) {}

  // Picks the way (the first floor neighbour on `screen`) and starts at a random moment.
  void start(const ScreenCopy& screen, Walker& partner) {
    partner_ = &partner;
    for (const Way& w : seat_.ways)
      if (screen.glyph(seat_.row + w.dr, seat_.col + w.dc) == floor_glyph) {
        way_ = w;
        break;
      }
    tick(std::chrono::milliseconds(random_() % key_interval.count()));
  }
  void stop() { timer_.cancel(); }
  bool waiting() const { return pending_.has_value(); }
  std::vector<double> gaps_ms;  // within pairs, in the window

  // After each change on the client's screen.
  void changed() {
    if (!pending_ || cells() == pending_->cells) return;
    const auto now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - pending_->sent).count();
    if (pending_->pair) {
      if (!pending_->first) {
        pending_->first = now;
        pending_->cells = cells();  // the second move, back
        return;
      }
      if (load_.measuring)
        gaps_ms.push_back(
            std::chrono::duration<double, std::milli>(now - *pending_->first).count());
    } else if (load_.measuring) {
      load_.figures.all_ms.push_back(ms);
      if (pending_->alone) load_.figures.alone_ms.push_back(ms);
    }
    pending_.reset();
  }

 private:
  struct Pending {
    Clock::time_point sent;
    std::array<std::uint16_t, 2> cells;  // the two squares as they were
    bool pair = false, alone = false;
    std::optional<Clock::time_point> first = std::nullopt;  // a pair's first move
  };
  std::array<std::uint16_t, 2> cells() const {
    const ScreenCopy& s = client_.screen();
    return {s.cell(seat_.row, seat_.col), s.cell(seat_.row + way_.dr, seat_.col + way_.dc)};
  }
  void tick(std::chrono::milliseconds after) {
    timer_.expires_after(after);
    timer_.async_wait([this](boost::system::error_code ec) {
      if (ec || client_.stopped()) return;
      step();
      tick(key_interval);
    });
  }
  void step() {
    const auto now = Clock::now();
    if (pending_) {
      if (now - pending_->sent < unshown_after) return;  // still on its way: skip this slot
      if (load_.measuring) ++load_.figures.lost;
      pending_.reset();
    }
    const int slot = slot_++ % pair_every;
    if (slot == 1) return;  // the pair's second key was this slot's
    const char key = at_home_ ? way_.there : way_.back;
    if (slot == 0) {
      pending_ = Pending{.sent = now, .cells = cells(), .pair = true};
      client_.keys(std::string{key, at_home_ ? way_.back : way_.there});
    } else {
      // A key behind none of the other player's is read by the next pass.
      pending_ = Pending{.sent = now, .cells = cells(), .alone = !partner_->waiting()};
      at_home_ = !at_home_;
      client_.keys(std::string_view(&key, 1));
    }
  }

  Load& load_;
  Client& client_;
  const Seat& seat_;
  Way way_ = seats[0].ways[0];
  Walker* partner_ = nullptr;
  asio::steady_timer timer_;
  std::mt19937 random_;
  std::optional<Pending> pending_;
  int slot_ = 0;
  bool at_home_ = true;
};

// A room: made by its first client, joined by its second by the code, set up into a
// match by both and then walked in. With `idle`, only the first, which types nothing.
class Room : public std::enable_shared_from_this<Room> {
 public:
  Room(Load& load, bool idle, unsigned seed)
      : load_(load), idle_(idle), seed_(seed), timer_(load.io), deadline_(load.io) {}

  void start() {
    auto self = shared_from_this();
    deadline_.expires_after(cue_wait);
    deadline_.async_wait([self](boost::system::error_code ec) {
      if (!ec)
        self->give_up("nothing for " + std::to_string(cue_wait.count()) + " s at step " +
                      std::to_string(self->step_));
    });
    one_ = std::make_shared<Client>(load_, "new");
    one_->open(
        [self] {
          if (self->idle_) return self->settle(true);
          self->two_ = std::make_shared<Client>(self->load_, self->one_->code());
          self->two_->on_screen = [self] { self->screen(2); };
          self->two_->open([self] { self->poke(); },
                           [self](const std::string& why) { self->lost("seat two: " + why); });
        },
        [self](const std::string& why) { self->lost("seat one: " + why); });
    one_->on_screen = [self] { self->screen(1); };
  }
  void stop() {
    done_ = true;
    timer_.cancel();
    deadline_.cancel();
    for (auto& w : walkers_) w->stop();
    if (one_) one_->stop();
    if (two_) two_->stop();
  }
  bool walking() const { return !walkers_.empty() && !done_; }
  // Passes a second from the pairs seen in the window; 0 for a room that showed none.
  double pace() const {
    std::vector<double> gaps;
    for (const auto& w : walkers_) gaps.insert(gaps.end(), w->gaps_ms.begin(), w->gaps_ms.end());
    if (gaps.empty()) return 0;
    return 1000.0 * static_cast<double>(gaps.size()) /
           std::accumulate(gaps.begin(), gaps.end(), 0.0);
  }
  void forget_gaps() {
    for (auto& w : walkers_) w->gaps_ms.clear();
  }

 private:
  void screen(int seat) {
    if (!walkers_.empty()) return walkers_[seat - 1]->changed();
    poke();
  }
  // Moves the set-up on as far as the screens allow.
  void poke() {
    if (done_ || typing_ || !two_) return;
    if (step_ < set_up.size()) {
      const SetUpStep& s = set_up[step_];
      const Client& c = s.seat == 1 ? *one_ : *two_;
      if (!s.cue.empty() && !c.screen().shows(s.cue)) return;
      ++step_;
      return type(s.seat, s.keys);
    }
    const ScreenCopy& screen = one_->screen();
    if (!screen.row(13).starts_with(match_cue)) return;
    if (playable(screen)) return walk();
    // A start square under an object or without a floor square beside it: a restart
    // places the objects afresh, once the screen has had a moment to settle.
    if (!match_seen_) {
      match_seen_ = Clock::now();
      timer_.expires_after(1s);
      timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
        if (!ec) self->poke();
      });
      return;
    }
    if (Clock::now() - *match_seen_ < 1s) return;
    if (restarts_++ == 5) return give_up("no match to walk in after 5 restarts");
    match_seen_.reset();
    type(1, restart_keys);
  }
  static bool playable(const ScreenCopy& s) {
    if (s.row(14).find("RESTART") != std::string::npos) return false;
    return std::all_of(seats.begin(), seats.end(), [&](const Seat& seat) {
      return s.glyph(seat.row, seat.col) == seat.glyph &&
             std::any_of(seat.ways.begin(), seat.ways.end(), [&](const Way& w) {
               return s.glyph(seat.row + w.dr, seat.col + w.dc) == floor_glyph;
             });
    });
  }
  // Types `keys` from `seat`, one every key interval, then looks again.
  void type(int seat, std::string_view keys) {
    typing_ = true;
    deadline_.expires_after(cue_wait);
    deadline_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
      if (!ec) self->give_up("no screen for set-up step " + std::to_string(self->step_));
    });
    if (keys.empty()) {
      typing_ = false;
      return poke();
    }
    (seat == 1 ? one_ : two_)->keys(keys.substr(0, 1));
    timer_.expires_after(key_interval);
    timer_.async_wait([self = shared_from_this(), seat, keys](boost::system::error_code ec) {
      if (!ec && !self->done_) self->type(seat, keys.substr(1));
    });
  }
  void walk() {
    deadline_.cancel();
    walkers_.push_back(std::make_unique<Walker>(load_, *one_, 1, 2 * seed_));
    walkers_.push_back(std::make_unique<Walker>(load_, *two_, 2, 2 * seed_ + 1));
    const ScreenCopy& screen = one_->screen();  // seat two's may still be behind
    walkers_[0]->start(screen, *walkers_[1]);
    walkers_[1]->start(screen, *walkers_[0]);
    settle(true);
  }
  void settle(bool ready) {
    if (settled_) return;
    settled_ = true;
    deadline_.cancel();
    (ready ? load_.ready : load_.failed)++;
    load_.settled++;
  }
  void give_up(const std::string& why) {
    if (done_) return;
    load_.error(why);
    stop();
    settle(false);
  }
  void lost(const std::string& why) {
    if (done_) return;
    if (settled_ && load_.measuring) ++load_.figures.cut;
    if (!settled_) load_.error(why);
    stop();
    settle(false);
  }

  Load& load_;
  bool idle_;
  unsigned seed_;
  asio::steady_timer timer_, deadline_;
  std::shared_ptr<Client> one_, two_;
  std::vector<std::unique_ptr<Walker>> walkers_;
  std::size_t step_ = 0;
  std::optional<Clock::time_point> match_seen_;
  int restarts_ = 0;
  bool typing_ = false, settled_ = false, done_ = false;
};

// taskset's list: "10-13", "0,2,4-6".
std::vector<int> core_list(const std::string& text) {
  std::vector<int> cores;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, ',');) {
    if (part.empty()) continue;
    const auto dash = part.find('-');
    const int first = std::stoi(part.substr(0, dash));
    const int last = dash == std::string::npos ? first : std::stoi(part.substr(dash + 1));
    for (int c = first; c <= last; ++c) cores.push_back(c);
  }
  return cores;
}

void pin(const std::vector<int>& cores) {
  if (cores.empty()) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int c : cores) CPU_SET(c, &set);
  sched_setaffinity(0, sizeof set, &set);
}

// Allows `files` descriptors where it can (as root, over the hard limit too).
void raise_file_limit(rlim_t files) {
  rlimit r{};
  getrlimit(RLIMIT_NOFILE, &r);
  if (r.rlim_cur >= files) return;
  rlimit wanted{std::max(files, r.rlim_cur), std::max(files, r.rlim_max)};
  if (setrlimit(RLIMIT_NOFILE, &wanted) != 0) {
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
  }
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

long status_field(const std::string& status, const std::string& field) {
  const auto at = status.find("\n" + field + ":");
  return at == std::string::npos ? 0 : std::stol(status.substr(at + field.size() + 2));
}

// What /proc tells of the server at a moment.
struct Usage {
  double cpu_s = 0;  // user and system time of all its threads
  long rss_kib = 0, threads = 0;
  long switches = 0;  // voluntary and not, over its threads now alive
};

Usage usage(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  Usage u;
  const std::string stat = read_file(proc + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string f;
  for (int i = 3; i <= 15 && fields >> f; ++i)
    if (i == 14 || i == 15) u.cpu_s += std::stod(f);
  u.cpu_s /= static_cast<double>(sysconf(_SC_CLK_TCK));
  const std::string status = "\n" + read_file(proc + "/status");
  u.rss_kib = status_field(status, "VmRSS");
  u.threads = status_field(status, "Threads");
  if (DIR* tasks = opendir((proc + "/task").c_str())) {
    while (const dirent* e = readdir(tasks)) {
      if (e->d_name[0] == '.') continue;
      const std::string s = "\n" + read_file(proc + "/task/" + e->d_name + "/status");
      u.switches += status_field(s, "voluntary_ctxt_switches") +
                    status_field(s, "nonvoluntary_ctxt_switches");
    }
    closedir(tasks);
  }
  return u;
}

// A port free on the loopback a moment ago.
int free_port() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), size) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) != 0)
    throw std::runtime_error("no free port on the loopback");
  close(s);
  return ntohs(a.sin_port);
}

// The server, on a free port, its log dropped and its error output read by a thread
// (for the port, and the last lines should it fail).
struct Server {
  pid_t pid = -1;
  int port = 0;
  std::thread reader;
  std::mutex mutex;
  std::string err;

  Server(const std::string& program, int rooms, const std::vector<int>& cores) {
    std::vector<std::string> args = {
        program,
        "--serve=127.0.0.1:" + std::to_string(free_port()),
        "--max-rooms=" + std::to_string(rooms + 16),
        "--max-connections=" + std::to_string(std::min(65536, 2 * rooms + 256)),
        "--unseated-share=100",
        "--rooms-per-minute=100000",
        "--rooms-per-address=100000",
        "--joins-per-minute=100000",
        "--connections-per-address=100000",
        "--unjoined-timeout=86400",  // an idle room is one nobody joins
        "--pace=20",
    };
    if (!pings) args.push_back("--idle-timeout=3600");  // nothing else keeps an idle client
    std::istringstream extra(server_args_text);
    for (std::string a; extra >> a;) args.push_back(a);
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) throw std::runtime_error("no pipe");
    std::fflush(nullptr);
    pid = fork();
    if (pid == 0) {
      pin(cores);
      raise_file_limit(static_cast<rlim_t>(2 * rooms + 1024));
      dup2(pipe_fds[1], 2);
      close(pipe_fds[0]);
      close(pipe_fds[1]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);  // the log
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(pipe_fds[1]);
    reader = std::thread([this, fd = pipe_fds[0]] {
      char buffer[4096];
      for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        std::lock_guard lock(mutex);
        err.append(buffer, static_cast<std::size_t>(n));
        if (err.size() > 64 * 1024) err.erase(0, err.size() - 16 * 1024);
      }
      close(fd);
    });
    const auto give_up = Clock::now() + 20s;
    while (port == 0) {
      {
        std::lock_guard lock(mutex);
        const auto at = err.find("serving rooms on http://127.0.0.1:");
        if (at != std::string::npos) port = std::atoi(err.c_str() + at + 34);
      }
      if (port) break;
      if (Clock::now() > give_up || waitpid(pid, nullptr, WNOHANG) == pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        reader.join();
        throw std::runtime_error("the server did not start: " + err);
      }
      std::this_thread::sleep_for(20ms);
    }
  }
  // Stops it as a supervisor would; its exit status, or a note.
  std::string stop() {
    kill(pid, SIGTERM);
    int status = 0;
    const auto give_up = Clock::now() + 20s;
    while (waitpid(pid, &status, WNOHANG) != pid) {
      if (Clock::now() > give_up) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        reader.join();
        return "did not stop in 20 s after SIGTERM";
      }
      std::this_thread::sleep_for(20ms);
    }
    reader.join();
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
      return "ended with " + std::to_string(WEXITSTATUS(status)) + " after SIGTERM";
    return "";
  }
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Runs `job` on each load thread's loop and waits for all of them.
void on_each(std::vector<std::unique_ptr<Load>>& loads, const std::function<void(Load&)>& job) {
  std::vector<std::future<void>> done;
  for (auto& l : loads) {
    auto promise = std::make_shared<std::promise<void>>();
    done.push_back(promise->get_future());
    asio::post(l->io, [&job, &l, promise] {
      job(*l);
      promise->set_value();
    });
  }
  for (auto& d : done) d.wait();
}

struct Options {
  std::vector<int> counts = {100, 500, 1000, 2000, 4000};
  int seconds = 15;
  bool idle = false;
  double rate = 100;  // rooms made a second, over all the load threads
  std::vector<int> server_cores = {0}, load_cores;
  std::string program = IRONPIT_PROGRAM;
};

struct Row {
  int rooms = 0, ready = 0, failed = 0;
  double wall = 0;
  Usage before, after;
  long empty_rss = 0;
  Figures figures;
  double load_cpu_max = 0, load_cpu_sum = 0;
  std::vector<std::string> errors;
  std::string server_end;
};

Row run(const Options& o, int rooms) {
  Row row;
  row.rooms = rooms;
  Server server(o.program, rooms, o.server_cores);
  std::this_thread::sleep_for(300ms);
  row.empty_rss = usage(server.pid).rss_kib;

  const std::size_t threads =
      std::max<std::size_t>(1, o.load_cores.empty() ? 4 : o.load_cores.size());
  std::vector<std::unique_ptr<Load>> loads;
  std::vector<std::thread> runners;
  for (std::size_t t = 0; t < threads; ++t) {
    loads.push_back(std::make_unique<Load>());
    loads.back()->port = server.port;
  }
  for (std::size_t t = 0; t < threads; ++t) {
    runners.emplace_back([&o, &loads, t] {
      if (!o.load_cores.empty()) pin({o.load_cores[t]});
      auto work = asio::make_work_guard(loads[t]->io);
      loads[t]->io.run();
    });
  }
  // Rooms made at the rate, each thread making its share side by side with the others.
  const auto interval = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(threads) / o.rate));
  for (std::size_t t = 0; t < threads; ++t) {
    auto& load = *loads[t];
    const int share = rooms / static_cast<int>(threads) +
                      (static_cast<int>(t) < rooms % static_cast<int>(threads));
    asio::post(load.io, [&load, share, interval, t, idle = o.idle] {
      auto pace = std::make_shared<asio::steady_timer>(load.io);
      auto make = std::make_shared<std::function<void(int)>>();
      *make = [&load, share, interval, t, idle, pace, weak = std::weak_ptr(make)](int i) {
        if (i >= share) return;
        load.rooms.push_back(
            std::make_shared<Room>(load, idle, static_cast<unsigned>(t * 100000 + i)));
        load.rooms.back()->start();
        pace->expires_after(interval);
        pace->async_wait([make = weak.lock(), i](boost::system::error_code ec) {
          if (!ec) (*make)(i + 1);
        });
      };
      (*make)(0);
    });
  }
  const auto settled = [&] {
    int n = 0;
    for (auto& l : loads) n += l->settled;
    return n;
  };
  const auto ramp_end =
      Clock::now() +
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(rooms / o.rate)) +
      cue_wait * 3;
  while (settled() < rooms && Clock::now() < ramp_end) std::this_thread::sleep_for(100ms);
  std::this_thread::sleep_for(3s);  // settled

  on_each(loads, [](Load& l) {
    l.figures = {};
    for (auto& r : l.rooms) r->forget_gaps();
    l.measuring = true;
    l.figures.cpu_s = thread_cpu();
  });
  row.before = usage(server.pid);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
  row.after = usage(server.pid);
  row.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  on_each(loads, [](Load& l) {
    l.measuring = false;
    l.figures.cpu_s = thread_cpu() - l.figures.cpu_s;
    for (auto& r : l.rooms)
      if (r->walking()) l.figures.paces.push_back(r->pace());
  });
  for (std::size_t t = 0; t < threads; ++t) {
    Figures& f2 = loads[t]->figures;
    auto& all = row.figures;
    all.all_ms.insert(all.all_ms.end(), f2.all_ms.begin(), f2.all_ms.end());
    all.alone_ms.insert(all.alone_ms.end(), f2.alone_ms.begin(), f2.alone_ms.end());
    all.paces.insert(all.paces.end(), f2.paces.begin(), f2.paces.end());
    all.lost += f2.lost;
    all.cut += f2.cut;
    row.load_cpu_max = std::max(row.load_cpu_max, f2.cpu_s / row.wall);
    row.load_cpu_sum += f2.cpu_s / row.wall;
    row.ready += loads[t]->ready;
    row.failed += loads[t]->failed;
    for (auto& e : loads[t]->errors)
      if (row.errors.size() < 3 &&
          std::find(row.errors.begin(), row.errors.end(), e) == row.errors.end())
        row.errors.push_back(e);
  }
  on_each(loads, [](Load& l) {
    for (auto& r : l.rooms) r->stop();
  });
  std::this_thread::sleep_for(500ms);  // the closes and cancellations run their course
  on_each(loads, [](Load& l) { l.rooms.clear(); });
  for (auto& l : loads) asio::post(l->io, [&io = l->io] { io.stop(); });
  for (auto& r : runners) r.join();
  row.server_end = server.stop();
  return row;
}

std::string fixed(double x, int digits = 1) {
  char b[32];
  std::snprintf(b, sizeof b, "%.*f", digits, x);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  bool load_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&](std::string_view name) { return a.substr(name.size()); };
    if (a.starts_with("--rooms=")) {
      o.counts.clear();
      std::istringstream in(value("--rooms="));
      for (std::string n; std::getline(in, n, ',');) o.counts.push_back(std::stoi(n));
    } else if (a.starts_with("--seconds=")) {
      o.seconds = std::stoi(value("--seconds="));
    } else if (a.starts_with("--server-cores=")) {
      o.server_cores = core_list(value("--server-cores="));
    } else if (a.starts_with("--load-cores=")) {
      o.load_cores = core_list(value("--load-cores="));
      load_given = true;
    } else if (a.starts_with("--server-args=")) {
      server_args_text = value("--server-args=");
    } else if (a.starts_with("--program=")) {
      o.program = value("--program=");
    } else if (a.starts_with("--rate=")) {
      o.rate = std::stod(value("--rate="));
    } else if (a == "--no-pings") {
      pings = false;
    } else if (a == "--idle") {
      o.idle = true;
    } else {
      std::fprintf(stderr,
                   "usage: ironpit_rooms_load [--rooms=100,500,1000,2000,4000] [--seconds=15] "
                   "[--idle] [--server-cores=LIST] [--load-cores=LIST] [--server-args=\"...\"] "
                   "[--program=PATH] [--rate=ROOMS_A_SECOND] [--no-pings]\n");
      return 2;
    }
  }
  if (o.counts.empty() || o.seconds < 1 || o.rate <= 0) return 2;
  if (!load_given) {
    // Four threads on the cores the server does not have.
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    for (int c = 0; c < cores && o.load_cores.size() < 4; ++c)
      if (std::find(o.server_cores.begin(), o.server_cores.end(), c) == o.server_cores.end())
        o.load_cores.push_back(c);
  }
  const int most = *std::max_element(o.counts.begin(), o.counts.end());
  raise_file_limit(static_cast<rlim_t>(2 * most + 1024));
  signal(SIGPIPE, SIG_IGN);

  std::vector<Row> rows;
  for (const int rooms : o.counts) {
    try {
      rows.push_back(run(o, rooms));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ironpit_rooms_load: %s\n", e.what());
      return 1;
    }
    const Row& r = rows.back();
    std::fflush(stdout);
    std::fprintf(stderr, "%d rooms: %d set up, %d failed, server %.1f%%\n", rooms, r.ready,
                 r.failed, 100 * (r.after.cpu_s - r.before.cpu_s) / r.wall);
  }

  std::string cores_text;
  for (const int c : o.load_cores)
    cores_text += (cores_text.empty() ? "" : ",") + std::to_string(c);
  std::string server_text;
  for (const int c : o.server_cores)
    server_text += (server_text.empty() ? "" : ",") + std::to_string(c);
  std::printf(
      "\nserver on core(s) %s%s%s; load: %zu threads on cores %s; %d s measured a count; %s%s\n\n",
      server_text.c_str(), server_args_text.empty() ? "" : ", with ", server_args_text.c_str(),
      o.load_cores.size(), cores_text.c_str(), o.seconds,
      o.idle ? "each room: one player at the title screen, nobody typing"
             : "each room: 2 players, 8 keys/s each, 20 passes/s",
      pings ? ", a ping a second from each client" : ", no pings");
  if (o.idle) {
    std::printf(
        "| idle rooms | server CPU | RSS | per room | threads | context switches a second |\n");
    std::printf("|---|---|---|---|---|---|\n");
  } else {
    std::printf(
        "| rooms | server CPU | RSS | per room | slowest room passes/s (rooms under 19.5) | key to "
        "screen p50/p99, not queued | all keys p50/p99 | threads | context switches per pass |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
  }
  for (const Row& r : rows) {
    const double cpu = 100 * (r.after.cpu_s - r.before.cpu_s) / r.wall;
    const long switches = r.after.switches - r.before.switches;
    // Only where every room is in its match (or, idle, at its title screen): rooms not set up
    // still hold what they took.
    const std::string per_room =
        r.ready == r.rooms
            ? fixed(static_cast<double>(r.after.rss_kib - r.empty_rss) / r.ready, 0) + " KiB"
            : "-";
    const std::string rooms_text =
        std::to_string(r.rooms) +
        (r.ready < r.rooms ? " (" + std::to_string(r.ready) + " set up)" : "");
    if (o.idle) {
      std::printf("| %s | %s%% | %s MiB | %s | %ld | %s |\n", rooms_text.c_str(),
                  fixed(cpu).c_str(), fixed(static_cast<double>(r.after.rss_kib) / 1024, 0).c_str(),
                  per_room.c_str(), r.after.threads,
                  fixed(static_cast<double>(switches) / r.wall, 0).c_str());
      continue;
    }
    const auto& p = r.figures.paces;
    const double slowest = p.empty() ? 0 : *std::min_element(p.begin(), p.end());
    const auto under = std::count_if(p.begin(), p.end(), [](double x) { return x < slow_pace; });
    // Passes counted: each room's pace over the window.
    const double passes = std::accumulate(p.begin(), p.end(), 0.0) * r.wall;
    const auto& a = r.figures.alone_ms;
    const auto& k = r.figures.all_ms;
    std::printf("| %s | %s%% | %s MiB | %s | %s (%ld) | %s / %s ms | %s / %s ms | %ld | %s |\n",
                rooms_text.c_str(), fixed(cpu).c_str(),
                fixed(static_cast<double>(r.after.rss_kib) / 1024, 0).c_str(), per_room.c_str(),
                fixed(slowest, 2).c_str(), static_cast<long>(under),
                fixed(percentile(a, 0.5)).c_str(), fixed(percentile(a, 0.99)).c_str(),
                fixed(percentile(k, 0.5)).c_str(), fixed(percentile(k, 0.99)).c_str(),
                r.after.threads,
                passes > 0 ? fixed(static_cast<double>(switches) / passes, 2).c_str() : "-");
  }
  std::printf("\n");
  for (const Row& r : rows) {
    std::string notes = "load threads at most " + fixed(100 * r.load_cpu_max) + "% of a core (" +
                        fixed(100 * r.load_cpu_sum) + "% over all)";
    if (!o.idle)
      notes += "; " + std::to_string(r.figures.all_ms.size()) + " keys measured, " +
               std::to_string(r.figures.alone_ms.size()) + " not queued";
    if (r.figures.lost) notes += "; " + std::to_string(r.figures.lost) + " keys never shown";
    if (r.figures.cut) notes += "; " + std::to_string(r.figures.cut) + " rooms lost a client";
    if (r.failed) notes += "; " + std::to_string(r.failed) + " rooms not set up";
    for (const auto& e : r.errors) notes += " (" + e + ")";
    if (!r.server_end.empty()) notes += "; the server " + r.server_end;
    std::printf("- %d rooms: %s\n", r.rooms, notes.c_str());
  }
  return 0;
}
