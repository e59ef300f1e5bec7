// A saved session replayed headless before it is resumed or listed: whether it still
// replays to its checks, where its players take over, and what it holds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/recording.hpp"
#include "platform/key_script.hpp"

namespace host {

struct SessionSummary {
  std::uint64_t keys = 0;  // typed in the session
  int matches = 0;
  std::array<std::string, 2> names;  // code page 437; "" before the players were set up
  std::array<int, 2> wins{};
};

struct SessionPlan {
  Recording recording;     // its whole lines
  std::string damage;      // "" or "line N: ...", where the file stops being whole
  std::string divergence;  // "" or the first check the replay differs from (checked plans)
  // Polls replayed before the players take over: all of them, except that a session the
  // game ended itself is resumed before the keys that ended it (for "Exit to DOS", from
  // the main menu it was left from, its highlight on the first entry).
  std::uint64_t resume_poll = 0;
  // The lines kept as they are when the session goes on: those whose check comes at or
  // before the resume poll, but not the last line, which ended with the program; the
  // file's first kept_bytes bytes hold them.
  std::uint64_t kept_polls = 0;
  std::size_t kept_bytes = 0;
  SessionSummary summary;  // of the whole file
};

// Replays the text of the session file at `path` headless, comparing its checks when
// `check` is set. Throws RecordingError for a file whose header is not whole.
SessionPlan plan_session(const std::string& path, std::string_view text,
                         const std::vector<std::string>& data_dirs, bool check);

// The steps of a script that its first `polls` polls take.
std::vector<platform::ScriptStep> first_polls(std::vector<platform::ScriptStep> steps,
                                              std::uint64_t polls);

}  // namespace host
