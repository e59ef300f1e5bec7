// Programs run side by side for the network tests: the real program started in the
// background, a free UDP port, and a relay that loses and delays datagrams.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace network_tests {

// The program (the game, unless told) with these arguments, its output kept in files of
// its own.
class Background {
 public:
  explicit Background(const std::vector<std::string>& args, std::string program = IRONPIT_PROGRAM);
  ~Background();  // kills it if it still runs
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // Waits for the end (killing it after `limit`); the exit code, -1 when killed.
  int wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
  void kill_now();
  // The signal that ended it, once it has: its own stop re-raises SIGTERM, wait()'s
  // limit is SIGKILL; 0 when it exited.
  int end_signal() const;
  // Waits until standard error holds `text`; false after `limit`.
  bool wait_for_err(const std::string& text,
                    std::chrono::milliseconds limit = std::chrono::seconds(5));
  std::string out() const;
  std::string err() const;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::filesystem::path dir_;
};

// Debian's nginx where it is installed, else "" (the tests through nginx skip).
std::string nginx_program();

// A port number on the loopback that nobody uses right now for UDP or TCP (a host
// listens on both).
int free_port();

// Forwards datagrams between one client (whoever sends to its port first) and a
// server on the loopback, dropping a share of them and delaying the rest.
class Relay {
 public:
  // Each datagram is delayed by `delay` and up to `jitter` more, so some overtake others.
  Relay(int server_port, double drop, std::chrono::milliseconds delay,
        std::chrono::milliseconds jitter = {});
  ~Relay();
  int port() const { return port_; }
  std::uint64_t bytes_to_client() const { return to_client_; }
  std::uint64_t bytes_to_server() const { return to_server_; }

 private:
  void run();
  int socket_ = -1;         // the client talks to this one
  int server_socket_ = -1;  // this one talks to the server
  int port_ = 0;
  int server_port_;
  double drop_;
  std::chrono::milliseconds delay_, jitter_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> to_client_{0}, to_server_{0};
  std::thread thread_;
};

// The memory a running process holds (VmRSS), in bytes; 0 when it cannot be read.
std::size_t resident_bytes(pid_t pid);

// Whether a program's resident size tells how much memory it uses: not under the
// address sanitizer, which maps its shadow and keeps freed memory in quarantine.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool resident_size_tells = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool resident_size_tells = false;
#else
inline constexpr bool resident_size_tells = true;
#endif
#else
inline constexpr bool resident_size_tells = true;
#endif

// Sends `count` datagrams of random bytes and lengths to a loopback port.
void send_garbage(int port, int count, unsigned seed);

}  // namespace network_tests
