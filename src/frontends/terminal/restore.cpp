// Terminal restore on signals and at exit, and suspending the job.
#include "frontends/terminal/restore.hpp"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "host/system/process_signals.hpp"

namespace host::frontends::terminal {
namespace {

// Signals that end a process by default, besides break, hang-up and termination (which
// end in order) and PIPE and XFSZ (ignored); the real-time ones are added at run time.
constexpr std::array fatal_signals = {
    SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,    SIGABRT, SIGQUIT, SIGTRAP, SIGSYS,    SIGXCPU,
    SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT,
};

// Plain static storage: the handlers may read nothing else.
struct Saved {
  int fd = -1;
  termios modes{};
  std::array<char, 256> reset{};
  std::size_t reset_length = 0;
  volatile std::sig_atomic_t armed = 0;
  volatile std::sig_atomic_t suspend = 0;
  std::array<struct sigaction, NSIG> previous{};
  struct sigaction previous_tstp {};
  bool installed = false;
  bool at_exit_registered = false;
};
Saved saved;

void on_fatal(int sig) {
  restore_terminal_now();
  sigaction(sig, &saved.previous[static_cast<std::size_t>(sig)], nullptr);
  raise(sig);  // delivered with the previous handler once this one returns
}

void on_tstp(int) { saved.suspend = 1; }

void at_exit() { restore_terminal_now(); }

// Every fatal signal, the real-time ones included, in turn.
template <typename Visit>
void for_each_fatal_signal(Visit visit) {
  for (int sig : fatal_signals) visit(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) visit(sig);
}

}  // namespace

void save_terminal(int tty_fd) {
  saved.fd = tty_fd;
  saved.reset_length = 0;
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
  if (saved.installed) return;
  catch_stop_signals(restore_terminal_now);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_fatal;
  for_each_fatal_signal(
      [&](int sig) { sigaction(sig, &action, &saved.previous[static_cast<std::size_t>(sig)]); });
  sigaction(SIGTSTP, nullptr, &saved.previous_tstp);
  if (saved.previous_tstp.sa_handler != SIG_IGN) {
    action.sa_handler = on_tstp;
    sigaction(SIGTSTP, &action, nullptr);
  }
  saved.installed = true;
}

bool suspend_requested() {
  const bool requested = saved.suspend != 0;
  saved.suspend = 0;
  return requested;
}

bool can_suspend() { return saved.previous_tstp.sa_handler != SIG_IGN; }

void stop_job() {
  struct sigaction stop {
  }, mine{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &mine);
  kill(0, SIGTSTP);  // the whole job, as the terminal's Ctrl+Z; stopped before this returns
  sigaction(SIGTSTP, &mine, nullptr);
  saved.suspend = 0;
}

void restore_terminal_now() {
  if (saved.armed == 0) return;
  saved.armed = 0;
  std::size_t done = 0;
  while (done < saved.reset_length) {
    const ssize_t n = write(saved.fd, saved.reset.data() + done, saved.reset_length - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  tcsetattr(saved.fd, TCSAFLUSH, &saved.modes);
}

void remove_handlers() {
  saved.armed = 0;  // the orderly end restored the terminal itself
  if (!saved.installed) return;
  release_stop_signals();
  for_each_fatal_signal(
      [](int sig) { sigaction(sig, &saved.previous[static_cast<std::size_t>(sig)], nullptr); });
  sigaction(SIGTSTP, &saved.previous_tstp, nullptr);
  saved.installed = false;
}

}  // namespace host::frontends::terminal
