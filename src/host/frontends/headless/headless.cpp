/*
 * Plays a key script into the machine's keyboard and counts the input as closed once the script
 * has nothing left to give. Beeps go to stderr and the last screen to stdout, so the two can be
 * captured apart.
 */
#include "host/frontends/headless/headless.hpp"

#include <cstdio>
#include <memory>
#include <utility>

#include "host/frontend_registry.hpp"
#include "host/screen_dump.hpp"

namespace host::frontends::headless {

using namespace platform;
namespace {

// Chosen only by name: the automatic choice is for someone at the keyboard.
std::unique_ptr<Frontend> make(const Options&, std::vector<ScriptStep> script) {
  return std::make_unique<HeadlessFrontend>(std::move(script), true);
}

// Registration happens while static objects are constructed, before main() runs.
const FrontendRegistrar registrar({.name = "headless", .make = make});

}  // namespace

HeadlessFrontend::HeadlessFrontend(std::vector<ScriptStep> script, bool echo)
    : script_(std::move(script)), echo_(echo) {}

void HeadlessFrontend::collect_keys(Keyboard& keyboard, bool) {
  // Nothing here sets closed_ back to false.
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

}  // namespace host::frontends::headless
