// Network play in the browser build: --join or --watch through the page's WebSocket
// (the page opens it from its address's ?code=, and names the host here).

#include "net/peers/joining.hpp"
#include "net/peers/page_join_link.hpp"

#include <emscripten.h>

// clang-format off
// The room's welcome, for the page: its link, the seat's token kept for a reload.
EM_JS(void, page_net_seated, (int seat, const char* room, const char* token), {
  Module.page.net.seated(seat, UTF8ToString(room), UTF8ToString(token));
});
// clang-format on

namespace net {

using host::OptionKind, host::OptionSpec, host::OptionValues, host::Options;
using host::OptionsError, host::SessionLayer, host::SessionLayerRegistrar;
namespace {

class PageSeated final : public Seated {
 public:
  void seated(int seat, const std::string& room, const std::string& token) override {
    page_net_seated(seat, room.c_str(), token.c_str());
  }
};
PageSeated page_seated;  // holds nothing

constexpr OptionSpec page_options[] = {
    {.name = "--join",
     .kind = OptionKind::text,
     .help = "--join=HOST:PORT, --watch=HOST:PORT  play, or watch, through the page's link"},
    {.name = "--watch", .kind = OptionKind::text},
    {.name = "--code", .kind = OptionKind::text, .help = "--code=CODE       the join code"},
    {.name = "--room", .help = "--room  --seat-token=T  a room server's room (the page's own)"},
    {.name = "--seat-token", .kind = OptionKind::text},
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
  JoinSettings s;
  s.code = code ? normal_join_code(*code).value_or("") : "";
  s.role = join ? Role::player : Role::spectator;
  if (o.given("--room")) {
    s.room = true;
    s.token = o.text("--seat-token").value_or("");
    s.seated = &page_seated;
  }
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
}  // namespace net
