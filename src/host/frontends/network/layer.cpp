// Network play's options and its registration: --host, --join, --watch, --code.
#include <random>
#include <stdexcept>

#include "host/frontends/network/enet_join_link.hpp"
#include "host/frontends/network/host_start.hpp"
#include "host/frontends/network/joining.hpp"

namespace host::frontends::network {
namespace {

constexpr FrontendOption network_options[] = {
    {.name = "--host", .takes_value = true, .text = true, .value_optional = true},
    {.name = "--join", .takes_value = true, .text = true},
    {.name = "--watch", .takes_value = true, .text = true},
    {.name = "--code", .takes_value = true, .text = true},
    {.name = "--net-stats"},
    {.name = "--web-port", .takes_value = true, .text = true},
    {.name = "--site-dir", .takes_value = true, .text = true},
};

// The value of the last --NAME=VALUE in the front ends' options; "" for a bare --NAME.
std::optional<std::string> option_value(const Options& o, std::string_view name) {
  std::optional<std::string> value;
  for (const std::string& arg : o.frontend_args) {
    if (arg == name)
      value = "";
    else if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=')
      value = arg.substr(name.size() + 1);
  }
  return value;
}

std::unique_ptr<SessionLayer> start(const Options& o) {
  const auto host = option_value(o, "--host"), join = option_value(o, "--join"),
             watch = option_value(o, "--watch"), code = option_value(o, "--code");
  const bool stats = option_value(o, "--net-stats").has_value();
  const auto web_port = option_value(o, "--web-port"), site_dir = option_value(o, "--site-dir");
  if (int(host.has_value()) + int(join.has_value()) + int(watch.has_value()) > 1)
    throw std::runtime_error("--host, --join and --watch exclude each other");
  if (code && !valid_join_code(*code))
    throw std::runtime_error("--code needs 1 to 16 letters and digits, not '" + *code + "'");
  if (host) {
    HostSettings s{.address = parse_address(*host, true),
                   .code = code.value_or(""),
                   .stats = stats,
                   .web = {}};
    if (s.address.port == 0) s.address.port = default_port;
    if (s.code.empty())
      s.code =
          make_join_code(std::random_device{}() ^ (std::uint64_t{std::random_device{}()} << 32));
    WebChoice web{.on = true,
                  .port = std::nullopt,
                  .site_dir = site_dir.value_or(""),
                  .may_wait = o.frontend != "headless"};
    if (web_port == "off") {
      web.on = false;
    } else if (web_port) {
      web.port = parse_address(":" + *web_port, true).port;
    }
    return start_hosting(s, web);
  }
  if (web_port || site_dir) throw std::runtime_error("--web-port and --site-dir go with --host");
  if (!join && !watch) {
    if (code || stats)
      throw std::runtime_error("--code and --net-stats go with --host, --join or --watch");
    return nullptr;
  }
  if (!code) throw std::runtime_error("--join and --watch need the host's --code=CODE");
  ENetAddress address = parse_address(join ? *join : *watch, false);
  if (address.port == 0) address.port = default_port;
  JoinSettings s{.code = *code, .role = join ? Role::player : Role::spectator, .stats = stats};
  return std::make_unique<Joining>(s, enet_join_link(address));
}

const SessionLayerRegistrar registrar({
    .name = "network",
    .usage = "  --host[=ADDR:PORT]  let others join (UDP and, for browsers, TCP port 24737)\n"
             "  --join=HOST[:PORT], --watch=HOST[:PORT]  play, or watch, a hosted game\n"
             "  --code=CODE  --net-stats  --web-port=PORT|off  --site-dir=DIR  (see README)\n",
    .options = network_options,
    .start = start,
});

}  // namespace
}  // namespace host::frontends::network
