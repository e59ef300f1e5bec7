// Standard descriptors, ignored write signals and the stop signals' orderly end.
#include "host/system/process_signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>

namespace host {
namespace {

constexpr std::array<int, 3> stop_signals = {SIGINT, SIGTERM, SIGHUP};

// Plain static storage: the handler may read nothing else.
struct StopState {
  volatile std::sig_atomic_t stop = 0;
  void (*volatile at_once)() = nullptr;
  std::array<struct sigaction, stop_signals.size()> previous{};
  bool installed = false;
};
StopState state;

void on_stop(int sig) {
  if (state.stop != 0) {  // asked twice: the program is not getting there, go now
    if (state.at_once != nullptr) state.at_once();
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  state.stop = sig;
}

}  // namespace

void prepare_process() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    // The lowest free descriptor: this one, as those below it are open.
    const int opened = open("/dev/null", O_RDWR);
    if (opened != fd && opened >= 0) close(opened);
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

void catch_stop_signals(void (*at_once)()) {
  state.at_once = at_once;
  if (state.installed) return;
  struct sigaction action {};
  action.sa_handler = on_stop;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < stop_signals.size(); ++i)
    sigaction(stop_signals[i], &action, &state.previous[i]);
  state.installed = true;
}

void release_stop_signals() {
  if (!state.installed) return;
  for (std::size_t i = 0; i < stop_signals.size(); ++i)
    sigaction(stop_signals[i], &state.previous[i], nullptr);
  state.installed = false;
  state.at_once = nullptr;
}

int requested_stop() { return state.stop; }

void reraise_requested_stop() {
  const int sig = state.stop;
  if (sig == 0) return;
  std::fflush(nullptr);
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace host
