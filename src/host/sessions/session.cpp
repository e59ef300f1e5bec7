// Saving the session being played, resuming a saved one, and the table of them.
#include "host/sessions/session.hpp"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "host/sessions/session_files.hpp"
#include "host/system/quoted_text.hpp"

namespace host {

// Both ways of failing leave recorder_ null and the reason in problem_: poll() then returns at
// once, and finish() hands the reason back.
void Session::start_new(std::uint32_t seed, std::string_view command_line,
                        const platform::Comforts& comforts, const RecordedComputer& computer) {
  try {
    NewSessionFile file = create_session_file(sessions_folder(), std::time(nullptr));
    recorder_ = std::make_unique<Recorder>(file.path, file.file);
  } catch (const SessionError& e) {
    problem_ = std::string("the session is not saved: ") + e.what();
    return;
  }
  if (!recorder_->start(seed, command_line, comforts, computer)) {
    problem_ = "the session is not saved: cannot write " + recorder_->path() + " (" +
               recorder_->failure() + ")";
    // The path is read from the recorder, so the file is removed before the recorder is dropped.
    std::filesystem::remove(recorder_->path());
    recorder_.reset();
    return;
  }
  // Set only once the first lines are written; finish() may delete a file without keys only when
  // this is set, so a resumed file is never deleted there.
  fresh_ = true;
}

Session::Resume Session::resume(const std::string& path, SessionLock lock, bool save,
                                std::vector<platform::ScriptStep> keys) {
  RecordingPrefix prefix;
  std::string text;
  try {
    text = read_recording_text(path);
    // The file is read and parsed into locals first: a file that cannot be parsed throws before
    // any member has changed.
    prefix = parse_recording_prefix(text);
  } catch (const RecordingError& e) {
    throw SessionError("cannot continue " + path + ": " + e.what());
  }
  lock_ = std::move(lock);
  path_ = path;
  recording_ = std::move(prefix.recording);
  save_ = save;
  // Made before the steps are moved out of recording_ below; a watch made later would find them
  // gone.
  watch_ = std::make_unique<ResumeWatch>(path, recording_);
  Resume r;
  r.seed = recording_.seed;
  r.command_line = recording_.command_line;
  r.comforts = recording_.comforts;
  r.computer = recording_.computer;
  r.computer_seed = continued_computer_seed(recording_.seed, recording_.polls);
  // The steps go to the machine's script, which keeps them (resume_again() reads them
  // there): a long session's are megabytes.
  r.script = std::move(recording_.steps);
  r.script.insert(r.script.end(), keys.begin(), keys.end());
  // Kept apart from the script because resume_again() cuts the script short and must put these
  // keys after the cut.
  keys_ = std::move(keys);
  r.unseen_polls = recording_.polls;
  if (!prefix.damage.empty()) {
    damage_ = prefix.damage;
    r.warning = path + " " + damage_ + ": the session goes on from the lines before it" +
                (save ? "; once you play on, the whole file is kept beside it and the broken "
                        "rest dropped"
                      : "");
    if (save) damaged_text_ = std::move(text);
  }
  hold_file(kept_lines(recording_, recording_.polls));
  return r;
}

// Say the file holds 1000 polls and ended() gives 600: the script becomes the steps of the first
// 600 polls and then keys_, 600 polls are replayed unseen, and the file is held again after the
// lines of those 600.
std::optional<Session::Resume> Session::resume_again(const platform::Machine& m, bool user_left) {
  if (watch_ == nullptr) return std::nullopt;
  // Moving the watch out leaves watch_ null, so a second call returns nothing. The watch dies with
  // this call, which is why play() sets the watchers anew before it runs the program again.
  const std::unique_ptr<ResumeWatch> watch = std::move(watch_);
  // Taken over after the replay's checks, or left during it: nothing more to do here.
  if (!unseen() || user_left) return std::nullopt;
  const std::uint64_t polls = watch->ended(m, false);
  if (!watch->divergence().empty()) {
    recorder_.reset();
    throw SessionError("cannot continue the session: " + watch->divergence() +
                       "; the file is left as it is");
  }
  Resume r;
  r.seed = recording_.seed;
  r.command_line = recording_.command_line;
  r.comforts = recording_.comforts;
  r.script = first_polls(m.script.steps(), polls);
  r.script.insert(r.script.end(), keys_.begin(), keys_.end());
  r.unseen_polls = polls;
  hold_file(kept_lines(recording_, polls));
  return r;
}

int Session::play(platform::Machine& m, const Play& p) {
  seen_ = std::make_unique<SessionFrontend>(m);
  // Kept as a member because hold_file() makes new recorders, and each must be given the state
  // again.
  game_ = p.game_state;
  if (recorder_ != nullptr) recorder_->summarize(game_);
  if (!damage_.empty())
    seen_->notice_after_replay(escaped(path_ + " is damaged at " + damage_) +
                               ": it goes on from the lines before");
  // The writer is the session itself, not its recorder: resume_again() may replace recorder_
  // between the two runs, and this pointer still holds.
  PollWatcher* writer = p.recorder != nullptr ? p.recorder : saving() ? this : nullptr;
  // Noted before the run, since resume_again() empties watch_.
  const bool resumed = watch_ != nullptr;
  seen_->watch({writer, resumed ? watch_.get() : p.checks});
  if (resumed) seen_->replay_unseen(recording_.polls);
  int exit_code = p.run(m);
  if (!resumed || !p.game) return exit_code;
  std::optional<Resume> again = resume_again(m, m.frontend->closed());
  seen_->watch({writer});  // the replay's checks are over
  if (again) {
    platform::restart(m, platform::ScriptPlayer(std::move(again->script)));
    seen_->replay_unseen(again->unseen_polls);
    exit_code = p.run(m);
  }
  return exit_code;
}

void Session::hold_file(KeptLines kept) {
  recorder_.reset();
  if (!save_) return;
  // Mode "r+b" opens the file without emptying it and fails when it is missing; a "w" mode would
  // wipe the lines to be kept.
  std::FILE* file = std::fopen(path_.c_str(), "r+b");
  if (file == nullptr) {
    problem_ = "the session is not saved: cannot write " + path_;
    return;
  }
  recorder_ = std::make_unique<Recorder>(path_, file, kept.bytes);
  recorder_->summarize(game_);
  // The kept lines' polls are heard, not written, so that what follows them is written
  // as one run would have written it.
  recorder_->skim();
  // With no polls to skip, poll() never reaches its own hold(), so holding starts here.
  if (kept.polls == 0) recorder_->hold();
  skip_polls_ = kept.polls;
  kept_bytes_ = kept.bytes;
  taken_over_ = false;
}

// The order matters: the damaged text is copied aside first, then the first line is rewritten, and
// only then does the recorder go on after the kept bytes. If the copy fails, recorder_ is null on
// return, so callers must test it again.
void Session::take_over() {
  taken_over_ = true;
  if (!damaged_text_.empty()) {
    // Nothing is cut away before the whole file is kept beside it.
    try {
      kept_copy_ = keep_damaged_copy(path_, damaged_text_);
    } catch (const SessionError& e) {
      recorder_.reset();
      problem_ = std::string("the session is not saved: ") + e.what() + "; " + path_ +
                 " is left as it was";
      seen_->show_status("Ironpitbrawler - " + escaped(problem_));
      return;
    }
    damaged_text_ = std::string();
    seen_->show_status("Ironpitbrawler - " +
                       escaped(path_ + " was damaged; the whole file is kept as " + kept_copy_));
  }
  // What is written from here is of this format; the older first lines are as long.
  if (recording_.format != recording_format) recorder_->rewrite_first_line(recording_header);
  recorder_->resume_at(kept_bytes_);
}

// With skip_polls_ at 3, polls 1 to 3 are skimmed and the third ends in hold(); later polls are
// held while the replay is unseen, and the first one seen takes over before it is recorded.
void Session::poll(const platform::Machine& m, std::string_view key) {
  if (recorder_ == nullptr) return;
  if (skip_polls_ > 0) {
    recorder_->poll(m, key);
    if (--skip_polls_ == 0) recorder_->hold();
    return;
  }
  if (!taken_over_ && !unseen()) take_over();
  if (recorder_ != nullptr) recorder_->poll(m, key);
}

std::string Session::finish(const platform::Machine& m) {
  if (recorder_ == nullptr) return problem_;
  if (!taken_over_) {
    if (unseen()) {  // left while the session was still being replayed: nothing changes
      recorder_.reset();
      return {};
    }
    // The replay is over but no poll came after it, so the take-over that poll() would have made
    // is made here.
    take_over();
    if (recorder_ == nullptr) return problem_;
  }
  recorder_->finish(m);  // a failure is reported as it happens
  if (fresh_ && recorder_->keys() == 0) {
    // With an error code the removal does not throw; a file that cannot be removed simply stays.
    std::error_code ignored;
    std::filesystem::remove(recorder_->path(), ignored);
  }
  if (!kept_copy_.empty())
    return path_ + " was damaged at " + damage_.substr(0, damage_.find(':')) +
           "; its broken rest is dropped, and the whole file as it was is kept as " + kept_copy_;
  return {};
}

// Tries the files in the order listed and returns the first whose lock is held, moving that lock
// to the caller. With two passed over, the note names the first "and others are".
LatestSession latest_session() {
  const std::string folder = sessions_folder();
  const std::vector<SessionFile> sessions = sessions_by_last_write(folder);
  if (sessions.empty()) throw SessionError("there is no saved session to continue in " + folder);
  std::vector<std::string> in_use;
  for (const SessionFile& s : sessions) {
    SessionLock lock = lock_session_file(s.path);
    if (!lock.held()) {
      in_use.push_back(std::filesystem::path(s.path).filename().string());
      continue;
    }
    LatestSession latest{s.path, std::move(lock), {}};
    if (!in_use.empty()) {
      latest.note = in_use.front() + (in_use.size() > 1 ? " and others are" : " is") +
                    " in use by another copy of the game; going on with " +
                    std::filesystem::path(s.path).filename().string() +
                    ", written last of the rest";
    }
    return latest;
  }
  // Reached only when there was at least one session and none could be locked; an empty folder has
  // thrown above.
  throw SessionError("every saved session in " + folder + " is in use by another copy of the game");
}

SessionLock lock_named_session(const std::string& path) {
  SessionLock lock = lock_session_file(path);
  if (!lock.held())
    throw SessionError("cannot continue " + path + ": another copy of the game is playing it");
  return lock;
}

}  // namespace host
