// Network play's options and its registration: --host, --join, --watch, --code.
#include <random>
#include <stdexcept>

#include "host/frontends/network/hosting.hpp"
#include "host/frontends/network/joining.hpp"

namespace host::frontends::network {
namespace {

// Turns the command line's network options into a session layer: a Hosting for --host, a Joining
// for --join or --watch, or null when none of the three is given. The registrar at the end hands
// over the option table, check and start under one name. start runs check again before it reads an
// option, so it can rely on the combinations that check lets through.
constexpr OptionSpec network_options[] = {
    {.name = "--host",
     .kind = OptionKind::text,
     .value_optional = true,
     .help = "--host[=ADDRESS:PORT]  let another join (UDP port 24737); prints a join code"},
    {.name = "--join",
     .kind = OptionKind::text,
     .help = "--join=HOST[:PORT], --watch=HOST[:PORT]  play, or watch, a hosted game"},
    {.name = "--watch", .kind = OptionKind::text},
    {.name = "--code",
     .kind = OptionKind::text,
     .help = "--code=CODE       the join code    --net-stats  print the traffic's counts"},
    {.name = "--net-stats"},
};

// The options' rules: mistakes of the command line, refused before anything starts.
void check(const OptionValues& o) {
  const auto host = o.text("--host"), join = o.text("--join"), watch = o.text("--watch"),
             code = o.text("--code");
  // Each has_value() counts as 0 or 1, so --host with --join gives 2 and is refused, while none at
  // all passes here.
  if (int(host.has_value()) + int(join.has_value()) + int(watch.has_value()) > 1)
    throw OptionsError("--host, --join and --watch exclude each other");
  if (code && !normal_join_code(*code))
    throw OptionsError(
        "--code needs 8 to 16 symbols from 2-9 and A-Z without I and O (any case, '-' between)");
  if (host) {
    split_address(*host, true);
  } else if (!join && !watch) {
    if (code || o.given("--net-stats"))
      throw OptionsError("--code and --net-stats go with --host, --join or --watch");
  } else {
    // A host may leave the code out and gets a random one in start; a joiner has nothing to fall
    // back on.
    if (!code) throw OptionsError("--join and --watch need the host's --code=CODE");
    split_address(join ? *join : *watch, false);
  }
}

std::unique_ptr<SessionLayer> start(const Options& options) {
  const OptionValues& o = options.frontend_options;
  check(o);
  const auto host = o.text("--host"), join = o.text("--join"), watch = o.text("--watch"),
             code = o.text("--code");
  const bool stats = o.given("--net-stats");
  const std::optional<std::string> plain_code = code ? normal_join_code(*code) : std::nullopt;
  if (host) {
    HostSettings s{
        .address = parse_address(*host, true), .code = plain_code.value_or(""), .stats = stats};
    if (s.address.port == 0) s.address.port = default_port;
    // Two draws fill the low and high 32 bits of the number. The second is widened to 64 bits
    // before the shift, since shifting a 32-bit value by 32 is undefined.
    if (s.code.empty())
      s.code =
          make_join_code(std::random_device{}() ^ (std::uint64_t{std::random_device{}()} << 32));
    // Built before the line is printed, so a constructor that throws leaves no join code
    // announced.
    auto layer = std::make_unique<Hosting>(s);
    const std::string shown = shown_join_code(s.code);
    std::fprintf(
        stderr,
        "ironpitbrawler: hosting on UDP %s, join code %s (others: --join=THIS-HOST:%u --code=%s)\n",
        address_text(s.address).c_str(), shown.c_str(), s.address.port, shown.c_str());
    return layer;
  }
  if (!join && !watch) return nullptr;
  // plain_code holds a value here: check has refused a join or watch whose code is absent or
  // rejected by normal_join_code.
  JoinSettings s{.address = parse_address(join ? *join : *watch, false),
                 .code = *plain_code,
                 .role = join ? Role::player : Role::spectator,
                 .stats = stats};
  if (s.address.port == 0) s.address.port = default_port;
  return std::make_unique<Joining>(s);
}

const SessionLayerRegistrar registrar({
    .name = "network",
    .options = network_options,
    .check = check,
    .start = start,
});

}  // namespace
}  // namespace host::frontends::network
