// An X server of a test's own (Xvfb), on a display number it picks itself, so that a
// test may kill it without touching anyone else's.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <string>

namespace window_tests {

struct XServer {
  pid_t pid = -1;
  std::string display;  // ":N" once the server is ready, else empty
};

// Starts Xvfb with one screen of this size ("1366x768x24") and waits until it is ready.
// `reset`: let the server reset when its last client leaves.
inline XServer start_x_server(const std::string& screen, bool reset) {
  XServer s;
  int fds[2];
  if (pipe(fds) != 0) return s;
  s.pid = fork();
  if (s.pid == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    if (reset)
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", static_cast<char*>(nullptr));
    else
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;  // written once it is ready
  close(fds[0]);
  if (!number.empty()) s.display = ":" + number;
  return s;
}

}  // namespace window_tests
