// Data files: DOS-style case-blind lookup in the data folders, the text-file field
// reader and the byte-file reader.
#include "platform/files.hpp"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "platform/data_dirs.hpp"
#include "platform/errors.hpp"

namespace platform {
namespace fs = std::filesystem;
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// The entry of `dir` called `part` in any mix of cases: a folder or a plain file.
std::optional<fs::path> match_entry(const fs::path& dir, std::string_view part, bool folder) {
  std::error_code ec;
  auto fits = [&](const fs::path& p) {
    return folder ? fs::is_directory(p, ec) : fs::is_regular_file(p, ec);
  };
  const fs::path exact = dir / fs::path(std::string(part));
  if (fits(exact)) return exact;
  if (part == "." || part == "..") return std::nullopt;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (same_name(it->path().filename().string(), part) && fits(it->path())) return it->path();
  }
  return std::nullopt;
}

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

std::vector<char> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RuntimeError(error::file_not_found);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

fs::path find_data_file(const Machine& m, std::string_view name) {
  const std::vector<std::string> parts = split_name(name);
  const bool absolute = !name.empty() && (name.front() == '/' || name.front() == '\\');
  const std::vector<fs::path> dirs =
      absolute ? std::vector<fs::path>{fs::path("/")} : data_search_dirs(m);
  bool folder_seen = false;
  for (const fs::path& base : dirs) {
    std::optional<fs::path> dir = base;
    for (std::size_t i = 0; dir && i + 1 < parts.size(); ++i) {
      if (parts[i].empty()) continue;  // the leading separator, or a doubled one
      dir = match_entry(*dir, parts[i], true);
    }
    if (!dir) continue;
    folder_seen = true;
    if (parts.back().empty()) continue;
    if (auto file = match_entry(*dir, parts.back(), false)) return *file;
  }
  throw RuntimeError(folder_seen || parts.size() == 1 ? error::file_not_found
                                                      : error::path_not_found);
}

TextFile open_text_file(const Machine& m, std::string_view name) {
  return TextFile{read_all(find_data_file(m, name)), 0};
}

void read_field(TextFile& file, std::string& field) {
  const std::vector<char>& b = file.bytes;
  std::size_t& p = file.pos;
  auto at = [&](char c) { return p < b.size() && b[p] == c; };
  // A carriage return, with the line feed that belongs to it.
  auto skip_line_end = [&] {
    ++p;
    if (at('\n')) ++p;
  };

  while (at(' ') || at('\t') || at('\n')) ++p;
  if (p >= b.size()) throw RuntimeError(error::input_past_end);
  field.clear();

  if (at('"')) {
    ++p;
    while (p < b.size() && b[p] != '"') field += b[p++];
    if (p < b.size()) ++p;
    while (at(' ')) ++p;
    if (at(',')) {
      ++p;
    } else if (at('\r')) {
      skip_line_end();
    }
    return;
  }

  while (p < b.size() && b[p] != ',' && b[p] != '\r') {
    if (b[p] != '\n') field += b[p];
    ++p;
  }
  if (at(',')) {
    ++p;
  } else if (at('\r')) {
    skip_line_end();
  }
  while (!field.empty() && field.back() == ' ') field.pop_back();
}

std::vector<std::uint8_t> read_byte_file(const Machine& m, std::string_view name) {
  const std::vector<char> bytes = read_all(find_data_file(m, name));
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace platform
