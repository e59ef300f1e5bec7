// The web server's decisions about addresses, files and origins.
#include "net/web/web_rules.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

namespace net {
namespace {

// Turns untrusted text from requests and links into checked values: a file path, a query value, an
// address, an origin verdict or a parsed room link. The functions keep no state between calls and
// report bad input as nullopt or false. A target is first cut at its query or fragment, then
// percent-decoded, then judged, so the path checks see the characters an escape stood for.
// site_file() adds the disk to what site_path() decides from text alone, and parse_room_url()
// reuses the same target and query helpers.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX escapes decoded (and '+' as a blank where `plus`); nullopt for a broken escape.
std::optional<std::string> decode(std::string_view text, bool plus) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // Both digits must be there: "%4" at the end is refused, while in "%41" i + 2 is 2, below
      // the size 3, and gives 4 * 16 + 1 = 65, 'A'.
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += plus && text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// ASCII only and independent of the locale; other bytes pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_text(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::string_view target_path(std::string_view target) {
  // find() gives npos, the largest value, for a missing mark, so min picks whichever comes first,
  // or the whole target when there is neither.
  return target.substr(0, std::min(target.find('?'), target.find('#')));
}

std::optional<std::string> site_path(std::string_view target) {
  // Cut before decoding: an escaped "%3F" stays a question mark in the file's name instead of
  // starting a query.
  const std::optional<std::string> path = decode(target_path(target), false);
  if (!path || path->empty() || path->front() != '/') return std::nullopt;
  if (path->find('\0') != std::string::npos || path->find('\\') != std::string::npos)
    return std::nullopt;
  if (*path == "/") return "/index.html";
  std::string_view rest = std::string_view(*path).substr(1);
  // Works on the decoded text, so "/%2e%2e/x" is refused like "/../x", and an escaped slash
  // separates parts too.
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    // No hidden files, no "." or "..", no empty parts ("a//b").
    if (part.empty() || part.front() == '.') return std::nullopt;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
    if (rest.empty()) return std::nullopt;  // "a/": a folder
  }
  return path;
}

std::optional<std::filesystem::path> site_file(const std::filesystem::path& site,
                                               std::string_view target) {
  const std::optional<std::string> path = site_path(target);
  if (!path) return std::nullopt;
  std::error_code ec;
  const auto root = std::filesystem::canonical(site, ec);
  if (ec) return std::nullopt;
  // The leading slash is dropped because an absolute right side would replace root in the join.
  // canonical() resolves links and fails for a missing file.
  const auto file = std::filesystem::canonical(root / path->substr(1), ec);
  if (ec || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  // Where links lead counts: the file itself must lie inside the folder.
  const auto [end, at] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  // Whole path components are compared, so with root "/srv/site" the file "/srv/site2/a" differs
  // at the last one and is refused, though its text starts the same.
  if (end != root.end() || at == file.end()) return std::nullopt;
  return file;
}

std::string_view cache_control(std::string_view path) {
  // What lies under assets/ is named by its content: a new build is a new name.
  return path.starts_with("/assets/") ? "public, max-age=31536000, immutable" : "no-cache";
}

std::string_view content_type(const std::filesystem::path& file) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> types = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".wasm", "application/wasm"},
      {".png", "image/png"},
      {".json", "application/json"},
      {".keymap", "text/plain; charset=utf-8"},
      {".md", "text/plain; charset=utf-8"},
  }};
  // Only the last extension counts, in either case: "a.min.JS" is served as JavaScript.
  const std::string ext = file.extension().string();
  for (const auto& [e, type] : types)
    if (same_text(ext, e)) return type;
  return "application/octet-stream";
}

std::optional<std::string> query_value(std::string_view target, std::string_view name) {
  const std::size_t q = target.find('?');
  if (q == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(q + 1);
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    // The name is compared as written, without decoding, and the first match decides. In
    // "a=1&code=x+y", "code" gives "x y"; a bare "code" gives an empty value, not nullopt.
    if (pair.substr(0, eq) == name)
      return decode(eq == std::string_view::npos ? "" : pair.substr(eq + 1), true);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

bool same_origin(std::string_view origin, std::string_view host) {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (origin.size() > scheme.size() && same_text(origin.substr(0, scheme.size()), scheme))
      return !host.empty() && same_text(origin.substr(scheme.size()), host);
  }
  return false;
}

std::optional<std::string> ip_address_text(std::string_view text) {
  // INET6_ADDRSTRLEN counts the ending NUL, so text that long cannot be an address.
  if (text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
  // inet_pton() needs a NUL-terminated string, which a view does not promise.
  const std::string given(text);
  unsigned char bytes[16];
  char shown[INET6_ADDRSTRLEN];
  // Parsing and printing again gives one spelling for each address: "2001:DB8:0::1" becomes
  // "2001:db8::1".
  for (const int family : {AF_INET, AF_INET6})
    if (inet_pton(family, given.c_str(), bytes) == 1 &&
        inet_ntop(family, bytes, shown, sizeof shown) != nullptr)
      return std::string(shown);
  return std::nullopt;
}

// Looks at the scheme alone; parse_room_url() may still refuse the text.
bool looks_like_url(std::string_view text) {
  return (text.size() >= 7 && same_text(text.substr(0, 7), "http://")) ||
         (text.size() >= 8 && same_text(text.substr(0, 8), "https://"));
}

std::optional<RoomUrl> parse_room_url(std::string_view url) {
  RoomUrl u;
  if (url.size() >= 8 && same_text(url.substr(0, 8), "https://")) {
    u.tls = true;
    url.remove_prefix(8);
  } else if (url.size() >= 7 && same_text(url.substr(0, 7), "http://")) {
    url.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  // Without a path, query or fragment the authority runs to the end, and the target is empty.
  const std::size_t end = std::min(url.find_first_of("/?#"), url.size());
  std::string_view authority = url.substr(0, end);
  const std::string_view target = url.substr(end);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;  // no user names
  std::string_view port;
  // Brackets keep an IPv6 address's colons apart from the port's: "[::1]:8080" gives the host
  // "::1" and the port "8080".
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    u.host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
    // Checks the characters only, not whether they form a valid address.
    if (u.host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
      return std::nullopt;
  } else {
    // Split at the first colon: in "a:1:2" the port is "1:2", which the digit check below refuses.
    const std::size_t colon = authority.find(':');
    u.host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    for (const char c : u.host)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.'))
        return std::nullopt;
  }
  if (u.host.empty()) return std::nullopt;
  if (port.empty()) {
    u.port = u.tls ? 443 : 80;
  } else {
    // At most five digits, so std::stoi() cannot throw: it sees 99999 at the largest, which the
    // range check then refuses.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    const int n = std::stoi(std::string(port));
    if (n < 1 || n > 65535) return std::nullopt;
    u.port = static_cast<std::uint16_t>(n);
  }
  const std::string_view path = target_path(target);
  if (!path.empty() && path != "/") return std::nullopt;
  if (const auto room = query_value(target, "room")) u.room = *room;
  return u;
}

}  // namespace net
