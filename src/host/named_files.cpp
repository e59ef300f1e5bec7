// Reading and checking the files the command line names.
#include "host/named_files.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace host {
namespace fs = std::filesystem;

std::string read_named_file(const std::string& path, std::string_view what, std::size_t limit) {
  const std::string named = std::string(what) + " " + path;
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw NamedFileError(named + " is a directory, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw NamedFileError("cannot read " + named + " (" + std::strerror(errno) + ")");
  auto too_large = [&] {
    return NamedFileError(named + " is too large (over " + std::to_string(limit >> 20) + " MiB)");
  };
  // A regular file is read in one go, into room for all of it; what it says its size is
  // only a first guess (it may grow as it is read, or be a pipe), so the reading goes on
  // in pieces to its real end.
  std::string text;
  const std::uintmax_t size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
  if (!ec && size > limit) throw too_large();
  if (!ec && size > 0) {
    text.resize(static_cast<std::size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<std::size_t>(in.gcount()));
  }
  std::array<char, 1 << 16> piece;
  while (in.read(piece.data(), piece.size()) || in.gcount() > 0) {
    text.append(piece.data(), static_cast<std::size_t>(in.gcount()));
    if (text.size() > limit) throw too_large();
  }
  if (in.bad()) throw NamedFileError("cannot read " + named);
  return text;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  const bool a_exists = ::stat(a.c_str(), &sa) == 0;
  const bool b_exists = ::stat(b.c_str(), &sb) == 0;
  if (a_exists && b_exists)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && !S_ISCHR(sa.st_mode);
  if (a_exists != b_exists) return false;
  std::error_code ec_a, ec_b;
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec_a), ec_a);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec_b), ec_b);
  return !ec_a && !ec_b && pa == pb;
}

}  // namespace host
