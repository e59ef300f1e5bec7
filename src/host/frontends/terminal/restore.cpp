// Terminal restore on signals and at exit.
#include "host/frontends/terminal/restore.hpp"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host::frontends::terminal {
namespace {

// Keeps one saved copy of the terminal's modes and reset bytes, and puts them back from a signal
// handler, at exit or on request. save_terminal arms it; set_reset_sequence has to follow, because
// saving clears the sequence. A first stop signal is merely recorded for requested_stop to report,
// while a crash signal restores at once and is then raised again.
constexpr std::array<int, 3> stop_signals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::array<int, 6> crash_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// Plain static storage: the handlers may read nothing else.
struct Saved {
  int fd = -1;
  termios modes{};
  std::array<char, 256> reset{};
  std::size_t reset_length = 0;
  volatile std::sig_atomic_t armed = 0;
  volatile std::sig_atomic_t stop = 0;
  // The handlers that were there before, indexed by signal number.
  std::array<struct sigaction, 64> previous{};
  bool installed = false;
  bool at_exit_registered = false;
};
Saved saved;

void on_stop(int sig) {
  if (saved.stop != 0) {  // asked twice: the program is not getting there, go now
    restore_terminal_now();
    signal(sig, SIG_DFL);
    // The signal is blocked while its own handler runs, so the default action ends the program
    // once this one returns.
    raise(sig);
    return;
  }
  saved.stop = sig;
}

void on_crash(int sig) {
  restore_terminal_now();
  sigaction(sig, &saved.previous[static_cast<std::size_t>(sig)], nullptr);
  raise(sig);  // delivered with the previous handler once this one returns
}

void at_exit() { restore_terminal_now(); }

template <std::size_t N>
void install(const std::array<int, N>& signals, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int sig : signals) sigaction(sig, &action, &saved.previous[static_cast<std::size_t>(sig)]);
}

}  // namespace

void save_terminal(int tty_fd) {
  saved.fd = tty_fd;
  saved.reset_length = 0;
  // On failure armed keeps its value, so a first save that fails leaves nothing to restore.
  if (tcgetattr(tty_fd, &saved.modes) != 0) return;
  saved.armed = 1;
  if (!saved.at_exit_registered) {
    std::atexit(at_exit);
    saved.at_exit_registered = true;
  }
}

void set_reset_sequence(std::string_view reset_sequence) {
  saved.reset_length = std::min(reset_sequence.size(), saved.reset.size());
  std::memcpy(saved.reset.data(), reset_sequence.data(), saved.reset_length);
}

void install_handlers() {
  // A second install would record these handlers as the previous ones, and remove_handlers could
  // no longer bring the originals back.
  if (saved.installed) return;
  install(stop_signals, on_stop);
  install(crash_signals, on_crash);
  saved.installed = true;
}

int requested_stop() { return saved.stop; }

void restore_terminal_now() {
  if (saved.armed == 0) return;
  // Cleared before the work, so a signal arriving during the write does not start a second
  // restore, and the exit handler finds nothing left to do.
  saved.armed = 0;
  std::size_t done = 0;
  while (done < saved.reset_length) {
    // write may take only part of the bytes; after an error the loop ends and the modes are still
    // put back.
    const ssize_t n = write(saved.fd, saved.reset.data() + done, saved.reset_length - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  tcsetattr(saved.fd, TCSAFLUSH, &saved.modes);
}

void remove_handlers() {
  saved.armed = 0;  // the orderly end restored the terminal itself
  if (!saved.installed) return;
  for (int sig : stop_signals) sigaction(sig, &saved.previous[static_cast<std::size_t>(sig)], nullptr);
  for (int sig : crash_signals) sigaction(sig, &saved.previous[static_cast<std::size_t>(sig)], nullptr);
  saved.installed = false;
}

void reraise_requested_stop() {
  const int sig = saved.stop;
  if (sig == 0) return;
  // The default action ends the process without flushing stdio, so buffered output has to go out
  // first.
  std::fflush(nullptr);
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace host::frontends::terminal
