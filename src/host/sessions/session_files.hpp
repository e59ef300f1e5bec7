// Where saved sessions are kept: their folder, the file of a new one and the list of
// them, newest first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

class SessionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// DATA/ironpitbrawler/sessions, DATA being XDG_DATA_HOME, or HOME/.local/share where
// XDG_DATA_HOME is unset, empty or relative (a relative one is ignored, as the XDG rules
// ask). Throws SessionError when neither gives an absolute folder.
std::string sessions_folder(const char* xdg_data_home, const char* home);
std::string sessions_folder();  // from the environment

// A session file held by one copy of the game, for as long as it runs: an advisory lock
// (flock) on a descriptor of its own, so that a second copy never writes into it.
class SessionLock {
 public:
  SessionLock() = default;
  explicit SessionLock(int fd) : fd_(fd) {}
  ~SessionLock();
  SessionLock(SessionLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  SessionLock& operator=(SessionLock&& other) noexcept;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Takes the lock of a session file, opened without blocking; not held() when another
// copy of the game holds it. Throws SessionError for a file that cannot be opened or is
// no regular file.
SessionLock lock_session_file(const std::string& path);
// True while another copy of the game holds the file (for the table).
bool session_in_use(const std::string& path);

// A new session's file, named after its start time in local time
// (2025-03-01_14-05-09.rec; -2, -3 ... added when that name is taken), created with the
// user's private permissions in the folder, which is made (private too) when missing,
// and locked for as long as the file stays open. Throws SessionError.
struct NewSessionFile {
  std::string path;
  std::FILE* file = nullptr;  // open for writing, at its start
};
NewSessionFile create_session_file(const std::string& folder, std::time_t start);

struct SessionFile {
  std::string path;
  std::string started;       // "2025-03-01 14:05:09", from the name
  std::int64_t written = 0;  // when it was last written (nanoseconds since the epoch)
};
// The session files of the folder (none when it is missing), begun last first; other
// files there are left out. Throws SessionError for a folder that cannot be read.
std::vector<SessionFile> list_sessions(const std::string& folder);
// The same, written last first (the order of --continue): a session may have been
// begun long ago, or under another time zone, and played since.
std::vector<SessionFile> sessions_by_last_write(const std::string& folder);

// Keeps the whole text of a damaged session beside it, before anything of it is cut
// away: NAME-damaged-N.rec (NAME.rec's name, the first N free), never over another
// file. Returns its path; throws SessionError when it cannot be written whole.
std::string keep_damaged_copy(const std::string& path, std::string_view text);

}  // namespace host
