// Where saved sessions are kept: their folder, the file of a new one and the list of
// them, newest first.
#pragma once

#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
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

// A new session's file, named after its start time in local time
// (2025-03-01_14-05-09.rec; -2, -3 ... added when that name is taken), created with the
// user's private permissions in the folder, which is made (private too) when missing.
// Throws SessionError.
struct NewSessionFile {
  std::string path;
  std::FILE* file = nullptr;  // open for writing, at its start
};
NewSessionFile create_session_file(const std::string& folder, std::time_t start);

struct SessionFile {
  std::string path;
  std::string started;  // "2025-03-01 14:05:09", from the name
};
// The session files of the folder (none when it is missing), newest first; other files
// there are left out.
std::vector<SessionFile> list_sessions(const std::string& folder);

}  // namespace host
