// The room server's options and its registration: --serve and its limits. The server
// runs in the game's place and shows nothing; its log goes to standard output.
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "host/registry/program_registry.hpp"
#include "host/system/data_dirs.hpp"
#include "net/peers/host_start.hpp"
#include "net/peers/link.hpp"
#include "net/rooms/room_http.hpp"

namespace net {

using host::OptionKind, host::Options, host::OptionsError, host::OptionSpec, host::OptionValues;
using host::ProgramRegistrar;
namespace {

// Runs a room server in place of the game. The table declares the options with their ranges,
// check() refuses what a range cannot express, and serve() fills the HTTP and the room settings
// from the options before it hands both to run_room_server(). An option that is not given leaves
// the settings' own default in place, or takes one written at the call. check() also runs when
// --serve is absent, to refuse limits given on their own.
constexpr OptionSpec serve_options[] = {
    {.name = "--serve",
     .kind = OptionKind::text,
     .value_optional = true,
     .help = {}},  // on the line of --host
    {.name = "--trusted-proxy",
     .kind = OptionKind::text,
     .help = "--serve[=ADDR:PORT]  a room server (127.0.0.1:8080): friends play by a link\n"
             "--join=http://SERVER/?room=CODE plays in a room, --new-room makes one\n"
             "--max-rooms=N --rooms-per-minute=N --joins-per-minute=N\n"
             "--wrong-codes-per-minute=N --connections-per-address=N\n"
             "--max-message=BYTES --idle-timeout=S --room-timeout=S\n"
             "--room-memory=KIB --trusted-proxy=ADDR --server-symbol=S --workers=N\n"
             "--max-connections=N --unseated-share=PERCENT --rooms-per-address=N\n"
             "--unjoined-timeout=S --ipv6-prefix=N (IPv6 counts by /64)"},
    {.name = "--server-symbol", .kind = OptionKind::text},
    {.name = "--max-rooms", .kind = OptionKind::number, .min = 1, .max = 100000},
    {.name = "--rooms-per-minute", .kind = OptionKind::number, .min = 0, .max = 100000},
    {.name = "--joins-per-minute", .kind = OptionKind::number, .min = 1, .max = 100000},
    {.name = "--wrong-codes-per-minute", .kind = OptionKind::number, .min = 0, .max = 100000},
    {.name = "--connections-per-address", .kind = OptionKind::number, .min = 1, .max = 100000},
    {.name = "--max-message", .kind = OptionKind::number, .min = 64, .max = 65536},
    {.name = "--idle-timeout", .kind = OptionKind::number, .min = 2, .max = 3600},
    {.name = "--room-timeout", .kind = OptionKind::number, .min = 1, .max = 86400},
    {.name = "--room-memory", .kind = OptionKind::number, .min = 64, .max = 1024 * 1024},
    {.name = "--max-connections", .kind = OptionKind::number, .min = 8, .max = 65536},
    {.name = "--unseated-share", .kind = OptionKind::number, .min = 1, .max = 100},
    {.name = "--rooms-per-address", .kind = OptionKind::number, .min = 1, .max = 100000},
    {.name = "--unjoined-timeout", .kind = OptionKind::number, .min = 1, .max = 86400},
    {.name = "--ipv6-prefix", .kind = OptionKind::number, .min = 1, .max = 128},
    {.name = "--workers", .kind = OptionKind::number, .min = 1, .max = 1024},
};

// Every option of serve_options but --serve itself is repeated here. A new limit left out of this
// list would be accepted without --serve and then do nothing.
constexpr std::string_view limit_names[] = {"--trusted-proxy",
                                            "--server-symbol",
                                            "--max-rooms",
                                            "--rooms-per-minute",
                                            "--joins-per-minute",
                                            "--wrong-codes-per-minute",
                                            "--connections-per-address",
                                            "--max-message",
                                            "--idle-timeout",
                                            "--room-timeout",
                                            "--room-memory",
                                            "--max-connections",
                                            "--unseated-share",
                                            "--rooms-per-address",
                                            "--unjoined-timeout",
                                            "--ipv6-prefix",
                                            "--workers"};

// The cores this process may run on: the rooms' worker threads by default.
int usable_cores() {
  // The affinity mask counts the cores this process is bound to, which may be fewer than the
  // machine has: bound to 4 of 16 cores, it gives 4.
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
  // Reached when the mask cannot be read, as on a machine with more processors than cpu_set_t
  // holds. hardware_concurrency() may return 0 when it does not know, hence the floor of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

// "ADDRESS:PORT", ":PORT" or "ADDRESS" as the server's address and port.
std::pair<std::string, std::uint16_t> listen_address(const std::string& text) {
  // Empty text listens on this machine alone. Naming a port opens the server wider: ":9000" has no
  // host and listens on all IPv4 interfaces.
  if (text.empty()) return {"127.0.0.1", 8080};
  const AddressText a = split_address(text, true);
  // A missing host and a port of 0 are filled in separately, so an address alone gets port 8080.
  return {a.host.empty() ? "0.0.0.0" : a.host, a.port == 0 ? std::uint16_t{8080} : a.port};
}

bool is_address(const std::string& text) {
  // The characters are all that is looked at. Without this line empty text would pass as IPv4,
  // since it holds no wrong character.
  if (text.empty()) return false;
  const bool v4 = text.find_first_not_of("0123456789.") == std::string::npos;
  // At least one colon is required, or a word of hex letters such as "cafe" would pass. Dots are
  // allowed because an IPv6 address may end in an IPv4 one.
  const bool v6 = text.find(':') != std::string::npos &&
                  text.find_first_not_of("0123456789abcdefABCDEF:.") == std::string::npos;
  return v4 || v6;
}

void check(const OptionValues& o) {
  const auto serve = o.text("--serve");
  // Without --serve there is no server to set up, so the one mistake left is a limit that would
  // have no effect.
  if (!serve) {
    for (const std::string_view name : limit_names)
      if (o.given(name)) throw OptionsError(std::string(name) + " goes with --serve");
    return;
  }
  if (o.given("--host") || o.given("--join") || o.given("--watch"))
    throw OptionsError("--serve runs rooms itself: give no --host, --join or --watch with it");
  // Called for its checks alone, so that a bad address is refused before the server starts;
  // serve() works the pair out again.
  listen_address(*serve);
  if (const auto proxy = o.text("--trusted-proxy"); proxy && !is_address(*proxy))
    throw OptionsError("--trusted-proxy needs the proxy's IP address, not '" + *proxy + "'");
  // The size is tested first, so that [0] is read only from a text of one character. toupper()
  // needs the value of an unsigned char, as a negative char is undefined for it. Lower case passes
  // here, and serve() raises it the same way.
  if (const auto symbol = o.text("--server-symbol");
      symbol && (symbol->size() != 1 ||
                 room_symbols.find(static_cast<char>(std::toupper(
                     static_cast<unsigned char>((*symbol)[0])))) == std::string_view::npos))
    throw OptionsError("--server-symbol is one of " + std::string(room_symbols) + ", not '" +
                       *symbol + "'");
}

// Serves rooms until it is stopped; 1 where it cannot listen.
int serve(const Options& options) {
  const OptionValues& o = options.frontend_options;
  const std::string serve = o.text("--serve").value_or("");
  RoomHttpSettings http;
  std::tie(http.address, http.port) = listen_address(serve);
  // The site may come back empty: the server still runs, and the line printed below says that
  // there is no page.
  http.site = find_site(o.text("--site-dir").value_or(""));
  http.trusted_proxy = o.text("--trusted-proxy").value_or("");
  // The field's own value is passed as the default, so without the option it stays as
  // RoomHttpSettings set it. Most limits below are read in this way.
  http.connections_per_address =
      static_cast<int>(o.number("--connections-per-address", http.connections_per_address));
  http.idle = std::chrono::seconds(o.number("--idle-timeout", 15));
  http.connections = static_cast<int>(o.number("--max-connections", http.connections));
  http.unseated_share = static_cast<int>(o.number("--unseated-share", http.unseated_share));
  http.ipv6_prefix = static_cast<int>(o.number("--ipv6-prefix", http.ipv6_prefix));
  // One worker for each usable core unless --workers says otherwise.
  http.workers = static_cast<int>(o.number("--workers", usable_cores()));
  RoomServerSettings rooms;
  rooms.peer.max_message = static_cast<std::size_t>(
      o.number("--max-message", static_cast<long>(rooms.peer.max_message)));
  rooms.room.pace = options.pace;
  rooms.room.data_dirs = host::data_search_dirs(options.data_dir);
  // An empty seat is kept for its player as long as a room without players lasts.
  rooms.room.empty_timeout = std::chrono::seconds(o.number("--room-timeout", 600));
  // Copied after empty_timeout is set: moved above it, the seats would be held for the struct's
  // default instead of --room-timeout.
  rooms.room.seat_hold = rooms.room.empty_timeout;
  rooms.room.unjoined_timeout = std::chrono::seconds(o.number("--unjoined-timeout", 300));
  rooms.limits.rooms_per_address =
      static_cast<int>(o.number("--rooms-per-address", rooms.limits.rooms_per_address));
  // Copied from the HTTP settings so that both sides count IPv6 addresses by the same prefix. With
  // two values, connections and rooms would be counted over different groups of addresses.
  rooms.limits.ipv6_prefix = http.ipv6_prefix;
  // The option is in KiB and the setting in bytes: the default of 1024 becomes 1048576. The cast
  // comes before the multiplication, which is then done in size_t.
  rooms.room.memory = static_cast<std::size_t>(o.number("--room-memory", 1024)) * 1024;
  rooms.limits.rooms = static_cast<int>(o.number("--max-rooms", rooms.limits.rooms));
  rooms.limits.rooms_per_minute =
      static_cast<int>(o.number("--rooms-per-minute", rooms.limits.rooms_per_minute));
  rooms.limits.joins_per_minute =
      static_cast<int>(o.number("--joins-per-minute", rooms.limits.joins_per_minute));
  rooms.limits.wrong_codes_per_minute =
      static_cast<int>(o.number("--wrong-codes-per-minute", rooms.limits.wrong_codes_per_minute));
  // check() has made sure of exactly one character, so [0] is there.
  if (const auto symbol = o.text("--server-symbol"))
    rooms.symbol = static_cast<char>(std::toupper(static_cast<unsigned char>((*symbol)[0])));
  // The log has standard output to itself; the messages for whoever started the server go to
  // standard error.
  RoomLog log(stdout);
  try {
    // The callback prints the port that the server passes to it. It refers to http by reference,
    // which lives until this call returns.
    run_room_server(http, rooms, log, [&](std::uint16_t port) {
      std::fprintf(stderr, "ironpitbrawler: serving rooms on http://%s:%u/%s\n",
                   http.address.c_str(), port,
                   http.site.empty() ? " (no page to serve: build it with the web preset, or "
                                       "--site-dir=DIR)"
                                     : "");
      std::fflush(stderr);
    });
  } catch (const std::runtime_error& e) {  // the port taken, no such address
    std::fprintf(stderr, "ironpitbrawler: %s\n", e.what());
    return 1;
  }
  return 0;
}

const ProgramRegistrar registrar({
    .name = "rooms",
    .options = serve_options,
    .check = check,
    .run = serve,
});

}  // namespace
}  // namespace net
