// A saved session replayed: headless to list what it holds, or unseen before it is
// resumed, held to its checks and noting where its players take over.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/sessions/poll_watcher.hpp"
#include "host/sessions/recording.hpp"
#include "platform/key_script.hpp"

namespace host {

// The lines kept as they are when a session goes on from a poll: those whose check comes
// at or before it, but not the last line, which ended with the program; the file's first
// `bytes` bytes hold them.
struct KeptLines {
  std::uint64_t polls = 0;
  std::size_t bytes = 0;
};
KeptLines kept_lines(const Recording& r, std::uint64_t resume_poll);

// Notes, among a session's recorded polls, the last that found a key and the last at
// which the main menu waited at its first entry: where the session resumes.
class ResumePoint final : public PollWatcher {
 public:
  explicit ResumePoint(std::uint64_t recorded) : recorded_(recorded) {}
  void poll(const platform::Machine& m, std::string_view key) override;
  // The polls replayed before the players take over, the program having ended as `m`
  // stands: all of them, except that a session the game ended itself (the user still
  // there) is resumed before the keys that ended it (for "Exit to DOS", from the main
  // menu it was left from, its highlight on the first entry).
  std::uint64_t resume_poll(const platform::Machine& m, bool user_left) const;
  std::uint64_t keys() const { return keys_; }

 private:
  static constexpr std::uint64_t none = ~std::uint64_t{0};
  std::uint64_t recorded_;
  std::uint64_t polls_ = 0;
  std::uint64_t keys_ = 0;
  std::uint64_t last_key_ = none;
  std::uint64_t last_menu_ = none;
};

// The unseen replay of a session being resumed, as its checks: held to the
// file's checks, the last of them compared as the players take over, before anything is
// shown; a check that differs ends the program.
class ResumeWatch final : public PollWatcher {
 public:
  // The recording's checks stay its own: it must outlive the watch.
  ResumeWatch(std::string path, const Recording& r)
      : checker_(std::move(path), std::span<const LineCheck>(r.checks)), point_(r.polls) {}
  void poll(const platform::Machine& m, std::string_view key) override {
    checker_.poll(m, key);
    point_.poll(m, key);
  }
  void replayed(const platform::Machine& m) override;
  // The program has ended during the replay: the checks due now are compared; then the
  // polls to replay before the players take over.
  std::uint64_t ended(const platform::Machine& m, bool user_left);
  // "" while the replay agrees with the file; else what differs, where.
  const std::string& divergence() const { return checker_.divergence(); }

 private:
  ReplayChecker checker_;
  ResumePoint point_;
};

struct SessionPlan {
  Recording recording;     // its whole lines
  std::string damage;      // "" or "line N: ...", where the file stops being whole
  SessionSummary summary;  // of the whole file
  bool whole = true;       // false: the replay stopped at its bounds, the summary is not known
};

// How far a replay for the list may go: a file of any size is listed in bounded time.
struct PlanBounds {
  std::uint64_t polls = std::uint64_t{1} << 62;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

// Replays the text of a session file headless, unchecked, for what it holds, within the
// bounds. Throws RecordingError for a file whose header is not whole.
SessionPlan plan_session(std::string_view text, const std::vector<std::string>& data_dirs,
                         const PlanBounds& bounds = {});

// The steps of a script that its first `polls` polls take.
std::vector<platform::ScriptStep> first_polls(std::vector<platform::ScriptStep> steps,
                                              std::uint64_t polls);

}  // namespace host
