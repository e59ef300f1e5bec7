// Reading and checking the files the command line names.
#include "host/system/named_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/system/quoted_text.hpp"

namespace host {
namespace fs = std::filesystem;

std::string_view file_kind(unsigned mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISREG(mode)) return "a file";
  return "no regular file";
}

std::string read_named_file(const std::string& path, std::string_view what, std::size_t limit,
                            bool streams) {
  const std::string named = std::string(what) + " " + escaped(path);
  const bool stream =
      streams && (path == "/dev/null" || path == "/dev/stdin" || path == "/dev/fd/0");
  // Without O_NONBLOCK opening a FIFO would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw NamedFileError("cannot read " + named + " (" + std::strerror(errno) + ")");
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    throw NamedFileError("cannot read " + named + " (" + std::strerror(errno) + ")");
  if (S_ISDIR(st.st_mode)) throw NamedFileError(named + " is a directory, not a file");
  if (!S_ISREG(st.st_mode) && !stream)
    throw NamedFileError(named + " is " + std::string(file_kind(st.st_mode)) +
                         ", not a regular file");
  // A stream asked for is read as it comes; a regular file never blocks anyway.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const auto too_large = [&] {
    return NamedFileError(named + " is too large (over " + std::to_string(limit >> 20) + " MiB)");
  };
  // A regular file is read into room for all it says it holds, in one go; it may still
  // grow as it is read, so the pieces below read on to its end.
  std::string text;
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    if (static_cast<std::uintmax_t>(st.st_size) > limit) throw too_large();
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t read_so_far = 0;
    while (read_so_far < text.size()) {
      const ssize_t got = ::read(fd, text.data() + read_so_far, text.size() - read_so_far);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw NamedFileError("cannot read " + named + " (" + std::strerror(errno) + ")");
      if (got == 0) break;
      read_so_far += static_cast<std::size_t>(got);
    }
    text.resize(read_so_far);
  }
  std::array<char, 1 << 16> piece;
  for (;;) {
    const ssize_t got = ::read(fd, piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw NamedFileError("cannot read " + named + " (" + std::strerror(errno) + ")");
    if (got == 0) break;
    text.append(piece.data(), static_cast<std::size_t>(got));
    if (text.size() > limit) throw too_large();
  }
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
