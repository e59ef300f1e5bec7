// Data files: DOS-style case-blind lookup in the data folders, the text-file field
// reader and the byte-file reader.
#include "platform/files.hpp"

#include <fstream>
#include <optional>
#include <system_error>

#include "platform/errors.hpp"

namespace platform {
namespace fs = std::filesystem;
namespace {

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// The entry of `dir` called `part` in any mix of cases: a folder or a plain file.
std::optional<fs::path> match_entry(const fs::path& dir, std::string_view part, bool folder) {
  // The error-code forms of the filesystem calls keep an unreadable folder or entry from throwing:
  // it simply does not match.
  std::error_code ec;
  auto fits = [&](const fs::path& p) {
    return folder ? fs::is_directory(p, ec) : fs::is_regular_file(p, ec);
  };
  // The exact spelling wins over its case variants and saves the scan; otherwise the first match
  // in the folder's listing order is taken, and that order is unspecified.
  const fs::path exact = dir / fs::path(std::string(part));
  if (fits(exact)) return exact;
  // A directory listing leaves these two out, so a scan could not find them.
  if (part == "." || part == "..") return std::nullopt;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (same_name(it->path().filename().string(), part) && fits(it->path())) return it->path();
  }
  return std::nullopt;
}

// Starts with one empty part, so the result is never empty and back() is valid. /maps\a.txt gives
// an empty part, maps and a.txt; a trailing separator leaves an empty last part.
std::vector<std::string> split_name(std::string_view name) {
  std::vector<std::string> parts(1);
  for (char c : name) {
    if (c == '/' || c == '\\') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::unique_ptr<std::ifstream> open_file(const fs::path& path) {
  auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!*in) throw RuntimeError(error::file_not_found, "cannot open " + path.string());
  return in;
}

// "NAME was not found in ., /usr/share/ironpitbrawler".
std::string not_found(std::string_view what, std::string_view name,
                      const std::vector<fs::path>& dirs) {
  std::string text = std::string(what) + std::string(name) + " was not found in ";
  for (std::size_t i = 0; i < dirs.size(); ++i) text += (i > 0 ? ", " : "") + dirs[i].string();
  return text;
}

}  // namespace

fs::path find_data_file(const Machine& m, std::string_view name) {
  const std::vector<std::string> parts = split_name(name);
  const bool absolute = !name.empty() && (name.front() == '/' || name.front() == '\\');
  std::vector<fs::path> dirs = absolute
                                   ? std::vector<fs::path>{fs::path("/")}
                                   : std::vector<fs::path>(m.data_dirs.begin(), m.data_dirs.end());
  if (dirs.empty()) dirs.emplace_back(".");
  bool folder_seen = false;
  for (const fs::path& base : dirs) {
    // Becomes empty at the first folder part not found, which ends the walk in this base and moves
    // on to the next.
    std::optional<fs::path> dir = base;
    for (std::size_t i = 0; dir && i + 1 < parts.size(); ++i) {
      if (parts[i].empty()) continue;  // the leading separator, or a doubled one
      dir = match_entry(*dir, parts[i], true);
    }
    if (!dir) continue;
    // Reaching the folder in one base is enough for error 53 instead of 76, even when no base
    // holds the file.
    folder_seen = true;
    if (parts.back().empty()) continue;
    if (auto file = match_entry(*dir, parts.back(), false)) return *file;
  }
  if (folder_seen || parts.size() == 1)
    throw RuntimeError(error::file_not_found, not_found("", name, dirs));
  throw RuntimeError(error::path_not_found, not_found("the folder of ", name, dirs));
}

TextFile open_text_file(const Machine& m, std::string_view name) {
  const fs::path path = find_data_file(m, name);
  std::error_code ec;
  // A failed file_size() returns the largest value, so ec must be checked as well; open_file()
  // then tries the path itself.
  if (fs::file_size(path, ec) > max_text_file_size && !ec)
    throw RuntimeError(error::out_of_memory,
                       path.string() + " is too large for a data file (over " +
                           std::to_string(max_text_file_size >> 20) + " MiB)");
  return TextFile{open_file(path), path.string()};
}

void read_field(TextFile& file, std::string& field) {
  std::istream& in = *file.in;
  // peek() gives an int, so the character is converted the same way; a plain char of 0x80 or more
  // could be negative and never match.
  auto at = [&](char c) { return in.peek() == std::char_traits<char>::to_int_type(c); };
  auto at_end = [&] { return in.peek() == std::char_traits<char>::eof(); };
  // A carriage return, with the line feed that belongs to it.
  auto skip_line_end = [&] {
    in.get();
    if (at('\n')) in.get();
  };

  auto keep = [&](char c) {
    if (field.size() < max_field_length) field += c;
  };

  while (at(' ') || at('\t') || at('\n')) in.get();
  if (at_end())
    throw RuntimeError(error::input_past_end, file.path + " ends before all its fields were read");
  // Cleared only now, so error 62 leaves the caller's old value in place.
  field.clear();

  if (at('"')) {
    in.get();
    while (!at_end() && !at('"')) keep(static_cast<char>(in.get()));
    if (!at_end()) in.get();
    while (at(' ')) in.get();
    if (at(',')) {
      in.get();
    } else if (at('\r')) {
      skip_line_end();
    }
    // Returns before the trimming below, so blanks inside the quotes survive.
    return;
  }

  // An unquoted 12 ,7 gives 12 after trimming, then 7 on the next call. A comma or carriage return
  // standing first gives an empty field.
  while (!at_end() && !at(',') && !at('\r')) {
    const char c = static_cast<char>(in.get());
    if (c != '\n') keep(c);
  }
  if (at(',')) {
    in.get();
  } else if (at('\r')) {
    skip_line_end();
  }
  while (!field.empty() && field.back() == ' ') field.pop_back();
}

std::vector<std::uint8_t> read_byte_file(const Machine& m, std::string_view name,
                                         std::size_t limit) {
  const std::unique_ptr<std::ifstream> in = open_file(find_data_file(m, name));
  std::vector<std::uint8_t> bytes(limit);
  in->read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
  // A file of 3 bytes read with a limit of 10 leaves gcount() at 3, so the zero-filled rest is cut
  // off; a longer file stops at the limit without an error.
  bytes.resize(static_cast<std::size_t>(in->gcount()));
  return bytes;
}

}  // namespace platform
