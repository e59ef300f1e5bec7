// Background programs, free ports, the lossy relay and the garbage sender.
#include "background.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace network_tests {
namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

int bound_socket(int port) {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a = loopback(port);
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    throw std::runtime_error("cannot bind a UDP socket");
  return s;
}

int port_of(int s) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

}  // namespace

Background::Background(const std::vector<std::string>& args, std::string program) {
  static int counter = 0;
  dir_ = std::filesystem::temp_directory_path() /
         ("ironpit-net-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(dir_);
  const std::string out = (dir_ / "out").string(), err = (dir_ / "err").string();
  pid_ = ::fork();
  if (pid_ == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
}

Background::~Background() {
  kill_now();
  std::filesystem::remove_all(dir_);
}

int Background::wait(std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (pid_ > 0) {
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    if (std::chrono::steady_clock::now() > give_up) kill_now();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int Background::end_signal() const { return WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

void Background::kill_now() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status_, 0);
  pid_ = -1;
}

bool Background::wait_for_err(const std::string& text, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (err().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string Background::out() const { return read_file(dir_ / "out"); }
std::string Background::err() const { return read_file(dir_ / "err"); }

std::string nginx_program() {
  for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx"})
    if (std::filesystem::exists(p)) return p;
  return "";
}

int free_port() {
  // Below the kernel's range of ephemeral ports, so that no connection made meanwhile
  // (a browser's, a test's) takes it before the host binds it.
  std::random_device random;
  std::uniform_int_distribution<int> below_ephemeral(20000, 32000);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int port = below_ephemeral(random);
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0), tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(port);
    const bool free = udp >= 0 && tcp >= 0 &&
                      ::bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                      ::bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (udp >= 0) ::close(udp);
    if (tcp >= 0) ::close(tcp);
    if (free) return port;
  }
  throw std::runtime_error("no free port on the loopback");
}

Relay::Relay(int server_port, double drop, std::chrono::milliseconds delay,
             std::chrono::milliseconds jitter)
    : server_port_(server_port), drop_(drop), delay_(delay), jitter_(jitter) {
  socket_ = bound_socket(0);
  server_socket_ = bound_socket(0);
  port_ = port_of(socket_);
  thread_ = std::thread([this] { run(); });
}

Relay::~Relay() {
  stop_ = true;
  thread_.join();
  ::close(socket_);
  ::close(server_socket_);
}

void Relay::run() {
  struct Held {
    std::chrono::steady_clock::time_point due;
    bool to_server;
    std::string bytes;
  };
  std::deque<Held> held;  // in the order due
  std::uniform_int_distribution<long> extra(0, jitter_.count());
  std::mt19937 random(20);
  std::uniform_real_distribution<double> chance(0, 1);
  sockaddr_in client{};
  bool have_client = false;
  const sockaddr_in server = loopback(server_port_);
  while (!stop_) {
    pollfd fds[2] = {{socket_, POLLIN, 0}, {server_socket_, POLLIN, 0}};
    ::poll(fds, 2, 1);
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n =
          ::recvfrom(fds[i].fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n <= 0) continue;
      if (i == 0) {
        client = from;
        have_client = true;
      }
      if (chance(random) < drop_) continue;
      Held h{std::chrono::steady_clock::now() + delay_ + std::chrono::milliseconds(extra(random)),
             i == 0, std::string(buffer, static_cast<std::size_t>(n))};
      const auto at = std::upper_bound(held.begin(), held.end(), h.due,
                                       [](auto due, const Held& x) { return due < x.due; });
      held.insert(at, std::move(h));
    }
    while (!held.empty() && held.front().due <= std::chrono::steady_clock::now()) {
      const Held& h = held.front();
      if (h.to_server) {
        ::sendto(server_socket_, h.bytes.data(), h.bytes.size(), 0,
                 reinterpret_cast<const sockaddr*>(&server), sizeof server);
        to_server_ += h.bytes.size();
      } else if (have_client) {
        ::sendto(socket_, h.bytes.data(), h.bytes.size(), 0,
                 reinterpret_cast<const sockaddr*>(&client), sizeof client);
        to_client_ += h.bytes.size();
      }
      held.pop_front();
    }
  }
}

std::size_t resident_bytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6)) * 1024;  // in kB
  return 0;
}

void send_garbage(int port, int count, unsigned seed) {
  const int s = bound_socket(0);
  const sockaddr_in to = loopback(port);
  std::mt19937 random(seed);
  for (int i = 0; i < count; ++i) {
    std::string bytes(random() % 1500, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    ::sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  ::close(s);
}

}  // namespace network_tests
