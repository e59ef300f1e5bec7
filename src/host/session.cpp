// Saving the session being played, resuming a saved one, and the table of them.
#include "host/session.hpp"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "host/session_files.hpp"
#include "platform/cp437.hpp"

namespace host {

// Ties a played session to its file on disk and lists the saved ones. start_new() or resume()
// comes before play(), which puts a SessionFrontend around the machine's front end so that key
// polls reach the watchers, and finish() comes last. A new session that cannot be saved is still
// played, with the reason kept in problem_; a recording that cannot be continued throws
// SessionError instead. While a resumed session replays unseen its recorder is on hold, and
// take_over() starts the writing once the replay is over.
void Session::start_new(std::uint32_t seed, std::string_view command_line) {
  try {
    NewSessionFile file = create_session_file(sessions_folder(), std::time(nullptr));
    recorder_ = std::make_unique<Recorder>(file.path, file.file);
  } catch (const SessionError& e) {
    problem_ = std::string("the session is not saved: ") + e.what();
    return;
  }
  if (!recorder_->start(seed, command_line)) {
    problem_ = "the session is not saved: cannot write " + recorder_->path() + " (" +
               recorder_->failure() + ")";
    // The path is the recorder's own, so the file is removed before the recorder is dropped.
    std::filesystem::remove(recorder_->path());
    recorder_.reset();
    return;
  }
  // Lets finish() delete the file again if no key was recorded; a session resumed from an existing
  // file must not get this flag.
  fresh_ = true;
}

Session::Resume Session::resume(const std::string& path, bool save,
                                std::vector<platform::ScriptStep> keys) {
  RecordingPrefix prefix;
  try {
    // Parsed into a local first, so a recording that cannot be read leaves the session's members
    // untouched.
    prefix = parse_recording_prefix(read_recording_text(path));
  } catch (const RecordingError& e) {
    throw SessionError("cannot continue " + path + ": " + e.what());
  }
  path_ = path;
  recording_ = std::move(prefix.recording);
  save_ = save;
  // A watch being set is also what tells play() that this run is a resumed one.
  watch_ = std::make_unique<ResumeWatch>(path, recording_);
  Resume r;
  r.seed = recording_.seed;
  r.command_line = recording_.command_line;
  // The steps go to the machine's script, which keeps them (resume_again() reads them
  // there): a long session's are megabytes.
  r.script = std::move(recording_.steps);
  r.script.insert(r.script.end(), keys.begin(), keys.end());
  keys_ = std::move(keys);
  // The caller's extra keys are not counted: with 500 recorded polls the first 500 stay hidden,
  // and the extra keys are played in view from poll 501.
  r.unseen_polls = recording_.polls;
  if (!prefix.damage.empty())
    r.warning = path + " " + prefix.damage + ": the session goes on from the lines before it" +
                (save ? "; the rest of the file is dropped once you play on" : "");
  hold_file(kept_lines(recording_, recording_.polls));
  return r;
}

// Prepares a second run when the recorded program ended by itself while still unseen: the replay
// is cut at an earlier poll, so that the player gets a live game. Gives nothing for any other
// ending.
std::optional<Session::Resume> Session::resume_again(const platform::Machine& m, bool user_left) {
  if (watch_ == nullptr) return std::nullopt;
  // Moved out of the member, so the watch dies on return and a second call finds nothing to do.
  const std::unique_ptr<ResumeWatch> watch = std::move(watch_);
  // Taken over after the replay's checks, or left during it: nothing more to do here.
  if (!unseen() || user_left) return std::nullopt;
  const std::uint64_t polls = watch->ended(m, false);
  if (!watch->divergence().empty()) {
    // With no recorder, poll() and finish() return at once and cannot touch the file whose replay
    // differs.
    recorder_.reset();
    throw SessionError("cannot continue the session: " + watch->divergence() +
                       "; the file is left as it is");
  }
  Resume r;
  r.seed = recording_.seed;
  r.command_line = recording_.command_line;
  // An idle step counts for its number of polls and a key for one: idle 100, a key, idle 50 cut at
  // 120 polls leaves idle 100, the key, idle 19.
  r.script = first_polls(m.script.steps(), polls);
  r.script.insert(r.script.end(), keys_.begin(), keys_.end());
  r.unseen_polls = polls;
  hold_file(kept_lines(recording_, polls));
  return r;
}

int Session::play(platform::Machine& m, const Play& p) {
  // From here m.frontend is this object, so it is kept in a member for as long as the machine may
  // call it.
  seen_ = std::make_unique<SessionFrontend>(m);
  // The caller's recorder goes before the session's own; with neither this is null, which watch()
  // leaves out.
  PollWatcher* writer = p.recorder != nullptr ? p.recorder : saving() ? this : nullptr;
  const bool resumed = watch_ != nullptr;
  seen_->watch({writer, resumed ? watch_.get() : p.checks});
  // Set before the program runs, or its first screens would be shown.
  if (resumed) seen_->replay_unseen(recording_.polls);
  int exit_code = p.run(m);
  if (!resumed || !p.game) return exit_code;
  std::optional<Resume> again = resume_again(m, m.frontend->closed());
  // The list still holds a plain pointer to the watch that resume_again() has destroyed, so it is
  // replaced before any further poll.
  seen_->watch({writer});  // the replay's checks are over
  if (again) {
    platform::restart(m, platform::ScriptPlayer(std::move(again->script)));
    seen_->replay_unseen(again->unseen_polls);
    exit_code = p.run(m);
  }
  return exit_code;
}

void Session::hold_file(KeptLines kept) {
  // Dropped first, so two recorders never share the file when a second run holds it again, and a
  // session not to be saved ends up with none.
  recorder_.reset();
  if (!save_) return;
  // This mode neither creates the file nor empties it, so the kept lines stay in place.
  std::FILE* file = std::fopen(path_.c_str(), "r+b");
  if (file == nullptr) {
    problem_ = "the session is not saved: cannot write " + path_;
    return;
  }
  recorder_ = std::make_unique<Recorder>(path_, file, kept.bytes);
  // A file of format 3 goes on with checks of the kind it reads.
  if (recording_.format < 4) recorder_->check_with(CheckHash::screen);
  recorder_->hold();
  skip_polls_ = kept.polls;
  kept_bytes_ = kept.bytes;
  taken_over_ = false;
}

void Session::take_over() {
  taken_over_ = true;
  recorder_->resume_at(kept_bytes_);
}

void Session::poll(const platform::Machine& m, std::string_view key) {
  if (recorder_ == nullptr) return;
  // These polls are already in the kept lines and would be recorded twice. With 400 kept of 500
  // replayed, polls 1 to 400 are skipped, 401 to 500 go to the recorder on hold, and poll 501
  // takes over.
  if (skip_polls_ > 0) {
    --skip_polls_;
    return;
  }
  if (!taken_over_ && !unseen()) take_over();
  recorder_->poll(m, key);
}

std::string Session::finish(const platform::Machine& m) {
  if (recorder_ == nullptr) return problem_;
  if (!taken_over_) {
    if (unseen()) {  // left while the session was still being replayed: nothing changes
      recorder_.reset();
      return {};
    }
    // The replay can end as a screen is presented, with the program stopping before the poll that
    // would have taken over.
    take_over();
  }
  recorder_->finish(m);  // a failure is reported as it happens
  // A new session in which nobody pressed a key is not worth listing; failing to remove it is
  // neither thrown nor reported.
  if (fresh_ && recorder_->keys() == 0) {
    std::error_code ignored;
    std::filesystem::remove(recorder_->path(), ignored);
  }
  return {};
}

std::string latest_session() {
  const std::string folder = sessions_folder();
  const std::vector<SessionFile> sessions = list_sessions(folder);
  if (sessions.empty()) throw SessionError("there is no saved session to continue in " + folder);
  // The list is sorted newest first.
  return sessions.front().path;
}

namespace {

std::string utf8(std::string_view cp437) {
  std::string out;
  // A plain char may be signed, so codes from 128 up would turn negative without the cast.
  for (char c : cp437) platform::cp437::append_utf8(out, static_cast<std::uint8_t>(c));
  return out;
}

// The text padded with blanks to a width in characters (a longer one is cut).
std::string cell(std::string_view cp437, std::size_t width) {
  // Cut and padded while a character is still one byte; in UTF-8 an accented letter takes more,
  // and the columns would shift.
  std::string text(cp437.substr(0, width));
  text.resize(width, ' ');
  return utf8(text);
}

// Pads on the left, so 42 at width 8 gets six blanks before it; a longer number is not cut.
std::string number(std::uint64_t value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*llu", width, static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

std::string sessions_table(const std::string& folder, const std::vector<std::string>& data_dirs) {
  const std::vector<SessionFile> sessions = list_sessions(folder);
  if (sessions.empty()) return "No saved sessions in " + folder + "\n";
  constexpr std::size_t name_width = 16;
  // The heading's widths must match the rows below: 21 for the start, 8 for keys, 9 for matches,
  // 16 for a name and 6 for wins.
  std::string table = "Saved sessions in " + folder + ", newest first:\n" + cell("started", 21) +
                      "    keys  matches  " + cell("player one", name_width) + "  wins  " +
                      cell("player two", name_width) + "  wins  file\n";
  for (const SessionFile& s : sessions) {
    const std::string file = std::filesystem::path(s.path).filename().string();
    table += cell(s.started, 21);
    // Caught for each file, so one unreadable recording costs its own row and not the table.
    try {
      const SessionPlan plan = plan_session(read_recording_text(s.path), data_dirs);
      const SessionSummary& sum = plan.summary;
      table += number(sum.keys, 8) + number(static_cast<std::uint64_t>(sum.matches), 9) + "  ";
      for (int p = 0; p < 2; ++p)
        table += cell(sum.names[p].empty() ? "-" : sum.names[p], name_width) +
                 number(static_cast<std::uint64_t>(sum.wins[p]), 6) + "  ";
      table += file;
      if (!plan.damage.empty())
        table += "  (damaged at " + plan.damage.substr(0, plan.damage.find(':')) + ")";
    } catch (const RecordingError& e) {
      table += "  " + file + ": not a session (" + e.what() + ")";
    }
    table += '\n';
  }
  return table;
}

}  // namespace host
