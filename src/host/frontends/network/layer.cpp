// Network play's options and its registration: --host, --join, --watch, --code.
#include <random>
#include <stdexcept>

#include "host/frontends/network/hosting.hpp"
#include "host/frontends/network/joining.hpp"

namespace host::frontends::network {
namespace {

constexpr FrontendOption network_options[] = {
    {.name = "--host", .takes_value = true, .text = true, .value_optional = true},
    {.name = "--join", .takes_value = true, .text = true},
    {.name = "--watch", .takes_value = true, .text = true},
    {.name = "--code", .takes_value = true, .text = true},
    {.name = "--net-stats"},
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
  if (int(host.has_value()) + int(join.has_value()) + int(watch.has_value()) > 1)
    throw std::runtime_error("--host, --join and --watch exclude each other");
  const std::optional<std::string> plain_code = code ? normal_join_code(*code) : std::nullopt;
  if (code && !plain_code)
    throw std::runtime_error(
        "--code needs 8 to 16 symbols from 2-9 and A-Z without I and O (any case, '-' between)");
  if (host) {
    HostSettings s{
        .address = parse_address(*host, true), .code = plain_code.value_or(""), .stats = stats};
    if (s.address.port == 0) s.address.port = default_port;
    if (s.code.empty())
      s.code =
          make_join_code(std::random_device{}() ^ (std::uint64_t{std::random_device{}()} << 32));
    auto layer = std::make_unique<Hosting>(s);
    const std::string shown = shown_join_code(s.code);
    std::fprintf(
        stderr,
        "ironpitbrawler: hosting on UDP %s, join code %s (others: --join=THIS-HOST:%u --code=%s)\n",
        address_text(s.address).c_str(), shown.c_str(), s.address.port, shown.c_str());
    return layer;
  }
  if (!join && !watch) {
    if (code || stats)
      throw std::runtime_error("--code and --net-stats go with --host, --join or --watch");
    return nullptr;
  }
  if (!code) throw std::runtime_error("--join and --watch need the host's --code=CODE");
  JoinSettings s{.address = parse_address(join ? *join : *watch, false),
                 .code = *plain_code,
                 .role = join ? Role::player : Role::spectator,
                 .stats = stats};
  if (s.address.port == 0) s.address.port = default_port;
  return std::make_unique<Joining>(s);
}

const SessionLayerRegistrar registrar({
    .name = "network",
    .usage = "  --host[=ADDRESS:PORT]  let another join (UDP port 24737); prints a join code\n"
             "  --join=HOST[:PORT], --watch=HOST[:PORT]  play, or watch, a hosted game\n"
             "  --code=CODE       the join code    --net-stats  print the traffic's counts\n",
    .options = network_options,
    .start = start,
});

}  // namespace
}  // namespace host::frontends::network
