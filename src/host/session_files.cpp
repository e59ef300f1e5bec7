// The sessions folder, new session files that never overwrite one, and the list.
#include "host/session_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <tuple>

namespace host {
namespace {

// Finds the folder for saved sessions, creates new files in it and lists those there. A session's
// start time is kept in its file name: create_session_file() writes it, parse_name() recognises it
// and list_sessions() sorts by it. The extension, the stamp's length and the strftime format
// therefore have to change together. Failing to find the folder or to create a file throws
// SessionError, while a folder that cannot be opened lists as empty.
constexpr std::string_view extension = ".rec";
constexpr std::size_t stamp_length = 19;  // 2025-03-01_14-05-09

std::string system_error(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// Makes the folder and any missing parents, each private.
void make_folder(const std::string& folder) {
  // Cuts the path at each slash after the root: "/a/b" makes "/a", then "/a/b" when no further
  // slash is found.
  for (std::size_t at = 1; at != std::string::npos;) {
    at = folder.find('/', at + 1);
    const std::string part = folder.substr(0, at);
    // A folder that is already there is the usual case and keeps its permissions.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      throw SessionError(system_error("cannot make the folder", part));
  }
}

bool digits(std::string_view text) {
  // Without the test for empty text all_of would accept it, and a name ending in a bare "-" would
  // pass.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The start time and the number after it (1 when there is none) of a session file's
// name, or false for any other name.
bool parse_name(std::string_view name, std::string& stamp, long& number) {
  // The length is checked first, so the stamp and the extension cannot overlap and the indexes
  // below stay in range.
  if (name.size() < stamp_length + extension.size() || !name.ends_with(extension)) return false;
  stamp = std::string(name.substr(0, stamp_length));
  for (std::size_t i = 0; i < stamp_length; ++i) {
    // Only the shape is checked, digits and separators in their places, not whether the date
    // exists.
    const bool separator = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
    const char c = stamp[i];
    if (separator ? c != (i == 10 ? '_' : '-') : (c < '0' || c > '9')) return false;
  }
  // For 2025-03-01_14-05-09-2.rec this is "-2", and it is empty for the first session of a second.
  const std::string_view rest =
      name.substr(stamp_length, name.size() - stamp_length - extension.size());
  number = 1;
  if (rest.empty()) return true;
  // At most nine digits follow the dash, so the number fits a long of 32 bits.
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
  // The first name has no suffix, which parse_name() reads back as number 1.
  for (int number = 1; number < 1000; ++number) {
    const std::string path = folder + "/" + stamp +
                             (number > 1 ? "-" + std::to_string(number) : "") +
                             std::string(extension);
    // O_EXCL makes the test for an existing file and its creation one step, so two games starting
    // together cannot get the same file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;  // another session began in the same second
    if (fd < 0) throw SessionError(system_error("cannot create the session file", path));
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
      ::close(fd);
      throw SessionError(system_error("cannot write the session file", path));
    }
    // The open file passes to the caller; nothing here closes it after this.
    return {path, file};
  }
  throw SessionError("cannot create a session file in " + folder + ": too many begun at " + stamp);
}

std::vector<SessionFile> list_sessions(const std::string& folder) {
  struct Found {
    std::string stamp;
    long number;
    std::string path;
  };
  std::vector<Found> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string stamp;
    long number = 0;
    if (entry.is_regular_file(error) && parse_name(entry.path().filename().string(), stamp, number))
      found.push_back({stamp, number, entry.path().string()});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    // The stamp has fixed width with the largest unit first, so text order is time order. The
    // suffix is compared as a number, which puts -10 before -2 in this newest-first list.
    return std::tie(a.stamp, a.number) > std::tie(b.stamp, b.number);
  });
  std::vector<SessionFile> sessions;
  for (Found& f : found) {
    std::string shown = f.stamp;
    shown[10] = ' ';
    // Starts after the date, whose dashes stay.
    std::replace(shown.begin() + 11, shown.end(), '-', ':');
    sessions.push_back({std::move(f.path), std::move(shown)});
  }
  return sessions;
}

}  // namespace host
