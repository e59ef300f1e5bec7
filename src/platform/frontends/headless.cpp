// The headless front end: beeps as BEL bytes, the last screen echoed at the end.
#include "platform/frontends/headless.hpp"

#include <cstdio>

#include "platform/screen_dump.hpp"

namespace platform {

void HeadlessFrontend::beep() {
  ++beeps_;
  std::fputc('\a', stderr);
  std::fflush(stderr);
}

void HeadlessFrontend::finish(const Machine& m, int) {
  if (!echo_) return;
  const std::string echo = screen_echo(m);
  std::fwrite(echo.data(), 1, echo.size(), stdout);
  std::fflush(stdout);
}

}  // namespace platform
