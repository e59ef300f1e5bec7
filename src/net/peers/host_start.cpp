// A host's start: its listeners, its join links on standard error, and in a large
// enough terminal the QR code of the first one until a key or the first joiner. The code
// is drawn on the terminal the game will take, wherever standard error goes.
#include "net/peers/host_start.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "net/peers/join_links.hpp"

namespace net {
namespace {

bool holds_page(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_regular_file(dir / "index.html", ec);
}

// The game's own terminal, large enough for the game (and so for the code).
bool big_terminal() {
  winsize w{};
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) &&
         ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col >= 80 && w.ws_row >= 25;
}

// Serves the joiners until a key is pressed (read and dropped) or one is welcomed.
void wait_for_key_or_joiner(Hosting& hosting) {
  termios saved{};
  const bool raw = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    termios t = saved;
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  for (;;) {
    pollfd p{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
    if (::poll(&p, 1, 0) > 0) {
      char c[64];
      if (read(STDIN_FILENO, c, sizeof c) != 0) break;
    }
    if (hosting.wait_for_joiner(30)) break;
  }
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace

std::string find_site(const std::string& given) {
  if (!given.empty()) {
    if (!holds_page(given))
      throw std::runtime_error("--site-dir=" + given +
                               ": no index.html there (the web build's "
                               "build-web/site)");
    return given;
  }
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (const auto& dir : {exe.parent_path() / "site",
                            exe.parent_path().parent_path() / "share" / "ironpitbrawler" / "site"})
      if (holds_page(dir)) return dir.string();
  }
  if (holds_page(IRONPIT_BUILD_SITE_DIR)) return IRONPIT_BUILD_SITE_DIR;
  return "";
}

std::unique_ptr<Hosting> start_hosting(HostSettings settings, const WebChoice& web) {
  char ip[64] = "0.0.0.0";
  if (settings.address.host != ENET_HOST_ANY)
    enet_address_get_host_ip(&settings.address, ip, sizeof ip);
  std::string site;
  if (web.on) {
    site = find_site(web.site_dir);
    settings.web = WebServerSettings{
        .address = ip,
        .port = static_cast<std::uint16_t>(web.port.value_or(settings.address.port)),
        .site = site,
        .code = settings.code};
  }
  auto hosting = std::make_unique<Hosting>(settings);
  const std::string shown = shown_join_code(settings.code);
  std::fprintf(
      stderr,
      "ironpitbrawler: hosting on UDP %s, join code %s (others: --join=THIS-HOST:%u --code=%s)\n",
      address_text(settings.address).c_str(), shown.c_str(), settings.address.port, shown.c_str());
  if (hosting->web_port() == 0) return hosting;
  const auto links = join_links(ip, hosting->web_port(), shown);
  for (const std::string& l : links) std::fprintf(stderr, "join: %s\n", l.c_str());
  if (links.empty())
    std::fprintf(stderr, "ironpitbrawler: no network address to give for a browser's link\n");
  if (site.empty())
    std::fprintf(stderr,
                 "ironpitbrawler: no page to serve (build it with the web preset, or "
                 "--site-dir=DIR); pages from elsewhere may still join\n");
  if (!links.empty() && !site.empty() && web.may_wait && big_terminal()) {
    const auto qr = qr_code_lines(links.front());
    if (!qr.empty()) {
      std::fflush(stderr);
      for (const std::string& line : qr) std::printf("%s\n", line.c_str());
      std::printf("Scan to join from a phone. Press a key to start (or wait for a joiner).\n");
      std::fflush(stdout);
      wait_for_key_or_joiner(*hosting);
    }
  }
  return hosting;
}

}  // namespace net
