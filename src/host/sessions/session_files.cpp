// The sessions folder, new session files that never overwrite one, and the list.
#include "host/sessions/session_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <tuple>

#include "host/system/named_files.hpp"
#include "host/system/quoted_text.hpp"

namespace host {
namespace {

// Keeps saved sessions as files in one private folder and hands out their paths, open streams and
// locks. A new file's name is built from its start time, and the listing reads that time back from
// the name, so the two must agree on the format. Both new files and damaged copies are created
// exclusively, trying the next number while a name is taken. Use by another copy of the game is
// told by flock: a lock lasts as long as its descriptor is open, so whoever owns the descriptor or
// stream owns the lock. Failures are thrown as SessionError.
constexpr std::string_view extension = ".rec";
// Must match what the strftime format in create_session_file yields, or parse_name refuses the new
// files.
constexpr std::size_t stamp_length = 19;  // 2025-03-01_14-05-09

// Reads errno, so call it before anything else can change it.
std::string system_error(const std::string& what, const std::string& path) {
  return what + " " + escaped(path) + ": " + std::strerror(errno);
}

// Widened before multiplying, so that the product is computed in 64 bits.
std::int64_t nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Makes the folder and any missing parents, each private.
void make_folder(const std::string& folder) {
  // Cuts the path at each slash in turn: for "/data/x" it makes "/data", then "/data/x". In the
  // last round find gives npos, substr takes the whole path and the loop ends.
  for (std::size_t at = 1; at != std::string::npos;) {
    at = folder.find('/', at + 1);
    const std::string part = folder.substr(0, at);
    // A part that exists already is accepted and keeps its permissions.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      throw SessionError(system_error("cannot make the folder", part));
  }
}

// False for empty text, so a name ending in a bare "-" before the extension is refused.
bool digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The start time and the number after it (1 when there is none) of a session file's
// name, or false for any other name.
bool parse_name(std::string_view name, std::string& stamp, long& number) {
  if (name.size() < stamp_length + extension.size() || !name.ends_with(extension)) return false;
  stamp = std::string(name.substr(0, stamp_length));
  for (std::size_t i = 0; i < stamp_length; ++i) {
    const bool separator = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
    const char c = stamp[i];
    if (separator ? c != (i == 10 ? '_' : '-') : (c < '0' || c > '9')) return false;
  }
  // What stands between time and extension: "-2" in "2025-03-01_14-05-09-2.rec" (25 characters,
  // less 19 and 4).
  const std::string_view rest =
      name.substr(stamp_length, name.size() - stamp_length - extension.size());
  number = 1;
  if (rest.empty()) return true;
  // A dash and at most nine digits, so the number fits even a 32-bit long and strtol cannot
  // overflow.
  if (rest.front() != '-' || !digits(rest.substr(1)) || rest.size() > 10) return false;
  number = std::strtol(std::string(rest.substr(1)).c_str(), nullptr, 10);
  return true;
}

}  // namespace

std::string sessions_folder(const char* xdg_data_home, const char* home) {
  std::string data;
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
    data = xdg_data_home;
  } else if (home != nullptr && home[0] == '/') {
    data = std::string(home) + "/.local/share";
  } else {
    throw SessionError(
        "no folder for saved sessions: neither XDG_DATA_HOME nor HOME names an absolute folder");
  }
  while (data.size() > 1 && data.back() == '/') data.pop_back();
  return data + "/ironpitbrawler/sessions";
}

std::string sessions_folder() {
  return sessions_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

NewSessionFile create_session_file(const std::string& folder, std::time_t start) {
  make_folder(folder);
  std::tm local{};
  localtime_r(&start, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  for (int number = 1; number < 1000; ++number) {
    const std::string path = folder + "/" + stamp +
                             (number > 1 ? "-" + std::to_string(number) : "") +
                             std::string(extension);
    // O_EXCL makes the test for a free name and the creation one step, so two copies starting
    // together cannot get the same file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;  // another session began in the same second
    if (fd < 0) throw SessionError(system_error("cannot create the session file", path));
    ::flock(fd, LOCK_EX | LOCK_NB);  // new: no other copy has it open yet
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
      ::close(fd);
      throw SessionError(system_error("cannot write the session file", path));
    }
    // The caller owns the stream; closing it also closes the descriptor and so gives up the lock.
    return {path, file};
  }
  throw SessionError("cannot create a session file in " + folder + ": too many begun at " + stamp);
}

SessionLock::~SessionLock() {
  if (fd_ >= 0) ::close(fd_);
}

SessionLock& SessionLock::operator=(SessionLock&& other) noexcept {
  // Without this test a self-move would close the descriptor and keep its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

SessionLock lock_session_file(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the file's kind is
  // checked below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw SessionError(system_error("cannot open the session", path));
  // Owns the descriptor from here on, so each throw or return below closes it unless the lock
  // itself is returned.
  SessionLock lock(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw SessionError(system_error("cannot open the session", path));
  if (!S_ISREG(st.st_mode))
    throw SessionError("the session " + escaped(path) + " is " +
                       std::string(file_kind(st.st_mode)) + ", not a regular file");
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
  if (errno == EWOULDBLOCK) return {};
  throw SessionError(system_error("cannot lock the session", path));
}

bool session_in_use(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // Asks for a shared lock, which clashes with a player's exclusive one but not with another such
  // check. A file that cannot be opened counts as not in use.
  const bool in_use = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return in_use;
}

std::vector<SessionFile> list_sessions(const std::string& folder) {
  struct Found {
    std::string stamp;
    long number;
    std::string path;
    std::int64_t written;
  };
  std::vector<Found> found;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error == std::errc::no_such_file_or_directory) return {};
  if (error)
    throw SessionError("cannot read the sessions folder " + escaped(folder) + ": " +
                       error.message());
  // A failed increment ends the loop with the error set, which is thrown below rather than
  // returning a partial list.
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::filesystem::directory_entry& entry = *entries;
    std::string stamp;
    long number = 0;
    struct stat st {};
    if (parse_name(entry.path().filename().string(), stamp, number) &&
        ::stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
      found.push_back({stamp, number, entry.path().string(), nanoseconds(st.st_mtim)});
  }
  if (error)
    throw SessionError("cannot read the sessions folder " + escaped(folder) + ": " +
                       error.message());
  // Fixed-width stamps sort by time as text; the number is compared as a number, so 10 counts as
  // later than 2.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::tie(a.stamp, a.number) > std::tie(b.stamp, b.number);
  });
  std::vector<SessionFile> sessions;
  for (Found& f : found) {
    std::string shown = f.stamp;
    shown[10] = ' ';
    // Starts after the date, whose dashes stay: "2025-03-01_14-05-09" becomes "2025-03-01
    // 14:05:09".
    std::replace(shown.begin() + 11, shown.end(), '-', ':');
    sessions.push_back({std::move(f.path), std::move(shown), f.written});
  }
  return sessions;
}

std::vector<SessionFile> sessions_by_last_write(const std::string& folder) {
  std::vector<SessionFile> sessions = list_sessions(folder);
  // Stable, so files with equal write times stay begun last first.
  std::stable_sort(
      sessions.begin(), sessions.end(),
      [](const SessionFile& a, const SessionFile& b) { return a.written > b.written; });
  return sessions;
}

std::string keep_damaged_copy(const std::string& path, std::string_view text) {
  std::string base = path;
  // "a.rec" gives "a-damaged-1.rec". parse_name refuses such a name, so copies stay out of the
  // list.
  if (base.ends_with(extension)) base.resize(base.size() - extension.size());
  for (int number = 1; number < 1000; ++number) {
    const std::string copy = base + "-damaged-" + std::to_string(number) + std::string(extension);
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) throw SessionError(system_error("cannot keep the damaged session as", copy));
    std::size_t done = 0;
    // write may take only part of the text or be interrupted; the loop goes on from what is done.
    while (done < text.size()) {
      const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    // Synced before success is reported, since the caller may then cut the original.
    const bool whole = done == text.size() && ::fsync(fd) == 0;
    // Copied now, as close and unlink may change errno.
    const std::string why = std::strerror(errno);
    ::close(fd);
    if (!whole) {
      ::unlink(copy.c_str());
      throw SessionError("cannot keep the damaged session as " + escaped(copy) + ": " + why);
    }
    return copy;
  }
  throw SessionError("cannot keep the damaged session " + escaped(path) +
                     ": too many damaged copies beside it");
}

}  // namespace host
