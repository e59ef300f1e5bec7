#include "host/frontends/headless/headless.hpp"

#include <cstdio>
#include <utility>

#include "host/screen_dump.hpp"

namespace platform {

HeadlessFrontend::HeadlessFrontend(std::vector<ScriptStep> script, bool echo)
    : script_(std::move(script)), echo_(echo) {}

void HeadlessFrontend::collect_keys(Keyboard& keyboard, bool) {
  if (!script_.step(keyboard)) closed_ = true;
}

void HeadlessFrontend::beep() {
  ++beeps_;
  std::fputc('\a', stderr);
  std::fflush(stderr);
}

void HeadlessFrontend::finish(const Machine& m, int) {
  if (echo_) {
    const std::string echo = screen_echo(m);
    std::fwrite(echo.data(), 1, echo.size(), stdout);
    std::fflush(stdout);
  }
}

}  // namespace platform
