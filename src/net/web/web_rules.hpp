// What the host's web server decides without a socket: which file an address names,
// its content type, a value in an address's query and whether a page's Origin is the
// host's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace net {

// The regular file inside the site folder that a request's target ("/a/b.js?x=1")
// names ("/" is index.html); nullopt for anything else: a bad escape, a NUL, a
// backslash, a hidden or "."/".." part, a folder, a missing file, or a symbolic link
// that leads out of the folder.
std::optional<std::filesystem::path> site_file(const std::filesystem::path& site,
                                               std::string_view target);
// The path inside the site that a target names by the same rules, without looking at
// the folder: "/index.html" for "/", nullopt where site_file() would refuse it anyway.
std::optional<std::string> site_path(std::string_view target);
// The Cache-Control of a site's path: a year and immutable under /assets/, else
// no-cache (the page's own files keep their names from build to build).
std::string_view cache_control(std::string_view path);

// "text/javascript" for .js and so on; application/octet-stream for the rest.
std::string_view content_type(const std::filesystem::path& file);

// The value of NAME in the target's query, percent-decoded; nullopt when absent or
// badly escaped.
std::optional<std::string> query_value(std::string_view target, std::string_view name);
// The target's path without its query.
std::string_view target_path(std::string_view target);

// Whether an Origin header ("http://host:port") names the site the request was sent to
// (its Host header); "null" and anything unreadable do not.
bool same_origin(std::string_view origin, std::string_view host);

// An IPv4 or IPv6 address in its usual form ("2001:db8::1"); nullopt for anything else.
std::optional<std::string> ip_address_text(std::string_view text);

// A room server's link as given to --join: http://HOST[:PORT]/?room=CODE, or the server
// alone (http://HOST[:PORT]/) to make a room; https for TLS. nullopt for anything else.
struct RoomUrl {
  bool tls = false;
  std::string host;  // a name, an IPv4 address, or an IPv6 one without its brackets
  std::uint16_t port = 0;
  std::string room;  // as given (the server judges it), or "" for none
};
std::optional<RoomUrl> parse_room_url(std::string_view url);
bool looks_like_url(std::string_view text);  // "http://..." or "https://..."

}  // namespace net
