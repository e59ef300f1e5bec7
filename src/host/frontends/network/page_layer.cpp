// Network play in the browser build: --join or --watch through the page's WebSocket
// (the page opens it from its address's ?code=, and names the host here).
#include <stdexcept>

#include "host/frontends/network/joining.hpp"
#include "host/frontends/network/page_join_link.hpp"

namespace host::frontends::network {
namespace {

constexpr FrontendOption page_options[] = {
    {.name = "--join", .takes_value = true, .text = true},
    {.name = "--watch", .takes_value = true, .text = true},
    {.name = "--code", .takes_value = true, .text = true},
};

std::optional<std::string> option_value(const Options& o, std::string_view name) {
  std::optional<std::string> value;
  for (const std::string& arg : o.frontend_args)
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=')
      value = arg.substr(name.size() + 1);
  return value;
}

std::unique_ptr<SessionLayer> start(const Options& o) {
  const auto join = option_value(o, "--join"), watch = option_value(o, "--watch"),
             code = option_value(o, "--code");
  if (!join && !watch) return nullptr;
  if (join && watch) throw std::runtime_error("--join and --watch exclude each other");
  JoinSettings s{
      .code = code.value_or(""), .role = join ? Role::player : Role::spectator, .stats = false};
  // Not through std::make_unique: the constructor waits for the host, and the library's
  // own functions are left out of the browser's sleeps (see the web front end).
  return std::unique_ptr<SessionLayer>(new Joining(s, page_join_link(join ? *join : *watch)));
}

const SessionLayerRegistrar registrar({
    .name = "network",
    .usage = "  --join=HOST:PORT, --watch=HOST:PORT  play, or watch, through the page's link\n"
             "  --code=CODE       the join code\n",
    .options = page_options,
    .start = start,
});

}  // namespace
}  // namespace host::frontends::network
