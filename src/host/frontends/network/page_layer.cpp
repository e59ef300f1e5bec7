// Network play in the browser build: --join or --watch through the page's WebSocket
// (the page opens it from its address's ?code=, and names the host here).

#include "host/frontends/network/joining.hpp"
#include "host/frontends/network/page_join_link.hpp"

namespace host::frontends::network {
namespace {

constexpr OptionSpec page_options[] = {
    {.name = "--join",
     .kind = OptionKind::text,
     .help = "--join=HOST:PORT, --watch=HOST:PORT  play, or watch, through the page's link"},
    {.name = "--watch", .kind = OptionKind::text},
    {.name = "--code", .kind = OptionKind::text, .help = "--code=CODE       the join code"},
};

void check(const OptionValues& o) {
  if (o.given("--join") && o.given("--watch"))
    throw OptionsError("--join and --watch exclude each other");
  if (const auto code = o.text("--code"); code && !normal_join_code(*code))
    throw OptionsError(
        "the join code needs 8 to 16 symbols from 2-9 and A-Z without I and O (any case, '-' "
        "between)");
}

std::unique_ptr<SessionLayer> start(const Options& options) {
  const OptionValues& o = options.frontend_options;
  const auto join = o.text("--join"), watch = o.text("--watch"), code = o.text("--code");
  if (!join && !watch) return nullptr;
  JoinSettings s{.code = code ? normal_join_code(*code).value_or("") : "",
                 .role = join ? Role::player : Role::spectator,
                 .stats = false};
  // Not through std::make_unique: the constructor waits for the host, and the library's
  // own functions are left out of the browser's sleeps (see the web front end).
  return std::unique_ptr<SessionLayer>(new Joining(s, page_join_link(join ? *join : *watch)));
}

const SessionLayerRegistrar registrar({
    .name = "network",
    .options = page_options,
    .check = check,
    .start = start,
});
}  // namespace
}  // namespace host::frontends::network
