// The display probe: SDL's video start tried in a child process under a time limit.
#include "frontends/window/display_probe.hpp"

#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace host::frontends::window {

std::string probe_display(int limit_ms) {
  const pid_t child = fork();
  if (child < 0) return {};  // no probe possible: let SDL itself try
  if (child == 0)
    _exit(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 0 : 1);  // no cleanup: the parent's
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return {};
    if (std::chrono::steady_clock::now() >= until) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return "the display does not answer";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A failed start is reported by SDL's own start in this process, with its reason.
  return {};
}

}  // namespace host::frontends::window
