// Network play's options and its registration: --host, --join, --watch, --code,
// --ca-file.
#include <random>
#include <stdexcept>

#include "net/peers/enet_join_link.hpp"
#include "net/peers/host_start.hpp"
#include "net/peers/joining.hpp"
#include "net/peers/room_join_link.hpp"
#include "net/rooms/room.hpp"
#include "net/web/web_rules.hpp"

namespace net {

using host::OptionKind;
using host::Options;
using host::OptionsError;
using host::OptionSpec;
using host::OptionValues;
using host::SessionLayer;
using host::SessionLayerRegistrar;
namespace {

// Declares the network options, refuses combinations that do not fit together, and turns the rest
// into a session layer: hosting a game, joining a room server by its URL, or joining a host by its
// address. The registrar at the end hands the table, check() and start() to the program. start()
// calls check() first and leans on it: it dereferences the parsed URL and the join code without
// testing them again. With none of --host, --join and --watch it returns null and there is no
// network session.
constexpr OptionSpec network_options[] = {
    {.name = "--host",
     .kind = OptionKind::text,
     .value_optional = true,
     .help = "--host[=ADDR:PORT]  host a game (port 24737); --serve: rooms (--serve --help)"},
    {.name = "--join",
     .kind = OptionKind::text,
     .help = "--join=HOST[:PORT]|URL, --watch=...  play or watch (a room's URL; --new-room)"},
    {.name = "--watch", .kind = OptionKind::text},
    {.name = "--code",
     .kind = OptionKind::text,
     .help = "--code=CODE  --net-stats  --web-port=PORT|off  --site-dir=DIR  (see README)"},
    {.name = "--net-stats"},
    {.name = "--new-room"},
    {.name = "--web-port", .kind = OptionKind::text},
    {.name = "--site-dir", .kind = OptionKind::folder},
    // In the man page: the help keeps to one screen.
    {.name = "--ca-file", .kind = OptionKind::file},
};

// The options' rules: mistakes of the command line, refused before anything starts.
void check(const OptionValues& o) {
  const auto host = o.text("--host"), join = o.text("--join"), watch = o.text("--watch"),
             code = o.text("--code");
  // Each option counts as 0 or 1, so a sum of 2 or 3 means that more than one mode was asked for.
  if (int(host.has_value()) + int(join.has_value()) + int(watch.has_value()) > 1)
    throw OptionsError("--host, --join and --watch exclude each other");
  if (code && !normal_join_code(*code))
    throw OptionsError(
        "--code needs 8 to 16 symbols from 2-9 and A-Z without I and O (any case, '-' between)");
  // Called for its checks alone; the result is dropped and start() reads the port again. The ':'
  // in front makes the typed text the port of an address without a host.
  if (const auto web_port = o.text("--web-port"); web_port && *web_port != "off")
    split_address(":" + *web_port, true);
  if (!host && (o.given("--web-port") || (o.given("--site-dir") && !o.given("--serve"))))
    throw OptionsError("--web-port and --site-dir go with --host (and --site-dir with --serve)");
  // At most one of --join and --watch is given by now, so this picks that one if it is a URL. A
  // plain HOST:PORT leaves it empty and goes on to the address rules further down.
  const std::optional<std::string> url = join && looks_like_url(*join)     ? join
                                         : watch && looks_like_url(*watch) ? watch
                                                                           : std::nullopt;
  if (url) {
    const auto room = parse_room_url(*url);
    if (!room)
      throw OptionsError("--join=" + *url +
                         " is no room server's link (http://SERVER[:PORT]/?room=CODE)");
    if (code) throw OptionsError("a room's link needs no --code");
    // Equal sides are the mistake: --new-room with a URL that already names a room, or no
    // --new-room with a URL that names none.
    if (o.given("--new-room") == !room->room.empty())
      throw OptionsError(
          o.given("--new-room")
              ? "--new-room makes a room: give the server alone, --join=http://SERVER/"
              : "--join=" + *url + " names no room: add ?room=CODE, or --new-room");
    if (o.given("--new-room") && watch)
      throw OptionsError("--new-room goes with --join, not --watch");
    if (const auto ca_file = o.text("--ca-file")) {
      if (!room->tls) throw OptionsError("--ca-file goes with a room server's https:// link");
      if (const std::string fault = ca_file_fault(*ca_file); !fault.empty())
        throw OptionsError(fault);
    }
    // A URL must not reach the rules below, which would demand a --code and split it as HOST:PORT.
    return;
  }
  if (o.given("--ca-file")) throw OptionsError("--ca-file goes with a room server's https:// link");
  if (o.given("--new-room")) throw OptionsError("--new-room goes with --join=http://SERVER/");
  if (host) {
    split_address(*host, true);
  } else if (!join && !watch) {
    if (code || o.given("--net-stats"))
      throw OptionsError("--code and --net-stats go with --host, --join or --watch");
  } else {
    // start() dereferences the normalised code for a join by address, so this has to be refused
    // here.
    if (!code) throw OptionsError("--join and --watch need the host's --code=CODE");
    split_address(join ? *join : *watch, false);
  }
}

// A room's link on the server of `url`, but for its code: "http://SERVER/?room=".
std::string room_link_base(const RoomUrl& url) {
  // A host with a colon in it is an IPv6 address and goes in brackets, so that its own colons are
  // not read as the start of a port.
  std::string link = std::string(url.tls ? "https://" : "http://") +
                     (url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host);
  // The scheme's own port is left out: 443 with TLS or 80 without adds nothing, while 8080 adds
  // ":8080".
  if (url.port != (url.tls ? 443 : 80)) link += ":" + std::to_string(url.port);
  return link + "/?room=";
}

// Prints the room's link for the user to send a friend.
class PrintSeated final : public Seated {
 public:
  explicit PrintSeated(RoomUrl url) : url_(std::move(url)) {}
  void seated(int seat, const std::string& code, const std::string&) override {
    // The link takes the code as it came; only the line for the reader uses the form of
    // shown_room_code().
    const std::string link = room_link_base(url_) + code;
    const char* as = seat == 1   ? "player one (W A S D Z)"
                     : seat == 2 ? "player two (W A S D Z or the keypad)"
                                 : "a watcher";
    std::fprintf(stderr, "ironpitbrawler: room %s, you are %s; its link: %s\n",
                 shown_room_code(code).c_str(), as, link.c_str());
    std::fflush(stderr);
  }

 private:
  RoomUrl url_;
};

// The one of the program's run, which outlives the joining.
Seated* seated_here(const RoomUrl& url) {
  static std::unique_ptr<PrintSeated> printer;
  // The pointer handed out is good until the next call, which destroys this printer and puts
  // another in its place.
  printer = std::make_unique<PrintSeated>(url);
  return printer.get();
}

std::unique_ptr<SessionLayer> start(const Options& options) {
  const OptionValues& o = options.frontend_options;
  check(o);
  const auto host = o.text("--host"), join = o.text("--join"), watch = o.text("--watch"),
             code = o.text("--code");
  const bool stats = o.given("--net-stats");
  const auto web_port = o.text("--web-port"), site_dir = o.text("--site-dir");
  // check() has refused a code that does not normalise, so an empty value here means that no
  // --code was given.
  const std::optional<std::string> plain_code = code ? normal_join_code(*code) : std::nullopt;
  if (host) {
    HostSettings s{.address = parse_address(*host, true),
                   .code = plain_code.value_or(""),
                   .stats = stats,
                   .web = {}};
    // Port 0 is taken as no port named, and does not go on to the host as it is.
    if (s.address.port == 0) s.address.port = default_port;
    // random_device gives an unsigned int a call, so two draws are joined to fill 64 bits, one in
    // the low half and one shifted into the high half.
    if (s.code.empty())
      s.code =
          make_join_code(std::random_device{}() ^ (std::uint64_t{std::random_device{}()} << 32));
    WebChoice web{.on = true,
                  .port = std::nullopt,
                  .site_dir = site_dir.value_or(""),
                  .may_wait = options.frontend != "headless"};
    // Three cases: "off" turns the web side off, other text is a port, and without the option the
    // web side stays on with its port unset.
    if (web_port == "off") {
      web.on = false;
    } else if (web_port) {
      web.port = parse_address(":" + *web_port, true).port;
    }
    return start_hosting(s, web);
  }
  if (!join && !watch) return nullptr;
  if (looks_like_url(join ? *join : *watch)) {
    const RoomUrl url = *parse_room_url(join ? *join : *watch);
    // Without --new-room the URL's room is not empty here, since check() refuses a URL with
    // neither.
    const std::string room = o.given("--new-room") ? "new" : url.room;
    // The room's code travels in the link's target, so the join code stays empty. The base of a
    // room link is passed on only for a new room, whose code is not known yet.
    JoinSettings s{.code = "",
                   .role = join ? Role::player : Role::spectator,
                   .stats = stats,
                   .room = true,
                   .token = {},
                   .seated = seated_here(url),
                   .room_link = o.given("--new-room") ? room_link_base(url) : ""};
    return std::make_unique<Joining>(
        s, room_join_link(url, room, watch.has_value(), o.text("--ca-file").value_or("")));
  }
  ENetAddress address = parse_address(join ? *join : *watch, false);
  // The same default as on the hosting side, so that a host and a joiner who both name no port
  // meet.
  if (address.port == 0) address.port = default_port;
  JoinSettings s;
  s.code = *plain_code;
  s.role = join ? Role::player : Role::spectator;
  s.stats = stats;
  return std::make_unique<Joining>(s, enet_join_link(address));
}

const SessionLayerRegistrar registrar({
    .name = "network",
    .options = network_options,
    .check = check,
    .start = start,
});

}  // namespace
}  // namespace net
