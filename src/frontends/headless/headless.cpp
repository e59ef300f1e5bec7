// The headless front end: beeps as BEL bytes, the last screen echoed at the end.
#include "frontends/headless/headless.hpp"

#include <cstdio>
#include <memory>

#include "host/pictures/screen_dump.hpp"
#include "host/registry/frontend_registry.hpp"

namespace host::frontends::headless {

using namespace platform;
namespace {

// Chosen only by name: the automatic choice is for someone at the keyboard.
std::unique_ptr<Frontend> make(const Options&) { return std::make_unique<HeadlessFrontend>(true); }

const FrontendRegistrar registrar({.name = "headless", .make = make});

}  // namespace

void HeadlessFrontend::beep() {
  ++beeps_;
  std::fputc('\a', stderr);
  std::fflush(stderr);
}

void HeadlessFrontend::finish(const Screen& m, int) {
  if (!echo_) return;
  const std::string echo = screen_echo(m);
  std::fwrite(echo.data(), 1, echo.size(), stdout);
  std::fflush(stdout);
}

}  // namespace host::frontends::headless
