// Saving the session being played, resuming a saved one, and the table of them.
#include "host/session.hpp"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "host/session_files.hpp"
#include "host/session_replay.hpp"
#include "platform/cp437.hpp"

namespace host {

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
    std::filesystem::remove(recorder_->path());
    recorder_.reset();
    return;
  }
  fresh_ = true;
}

Session::Resume Session::resume(const std::string& path, const std::vector<std::string>& data_dirs,
                                bool save) {
  SessionPlan plan;
  try {
    plan = plan_session(path, read_recording_text(path), data_dirs, true);
  } catch (const RecordingError& e) {
    throw SessionError("cannot continue " + path + ": " + e.what());
  }
  if (!plan.divergence.empty())
    throw SessionError("cannot continue the session: " + plan.divergence +
                       "; the file is left as it is");
  Resume r;
  r.seed = plan.recording.seed;
  r.command_line = plan.recording.command_line;
  r.script = first_polls(platform::parse_key_script(plan.recording.keys), plan.resume_poll);
  r.unseen_polls = plan.resume_poll;
  if (!plan.damage.empty())
    r.warning = path + " " + plan.damage + ": the session goes on from the lines before it" +
                (save ? "; the rest of the file is dropped once you play on" : "");
  if (!save) return r;
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  if (file == nullptr) {
    problem_ = "the session is not saved: cannot write " + path;
    return r;
  }
  recorder_ = std::make_unique<Recorder>(path, file, plan.kept_bytes);
  recorder_->hold();
  skip_polls_ = plan.kept_polls;
  kept_bytes_ = plan.kept_bytes;
  taken_over_ = false;
  return r;
}

void Session::take_over() {
  taken_over_ = true;
  recorder_->resume_at(kept_bytes_);
}

void Session::poll(const platform::Machine& m, std::string_view key) {
  if (recorder_ == nullptr) return;
  if (skip_polls_ > 0) {
    --skip_polls_;
    return;
  }
  if (!taken_over_ && !m.unseen) take_over();
  recorder_->poll(m, key);
}

std::string Session::finish(const platform::Machine& m) {
  if (recorder_ == nullptr) return problem_;
  if (!taken_over_) {
    if (m.unseen) {  // left while the session was still being replayed: nothing changes
      recorder_.reset();
      return {};
    }
    take_over();
  }
  recorder_->finish(m);  // a failure is reported as it happens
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
  return sessions.front().path;
}

namespace {

std::string utf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) platform::cp437::append_utf8(out, static_cast<std::uint8_t>(c));
  return out;
}

// The text padded with blanks to a width in characters (a longer one is cut).
std::string cell(std::string_view cp437, std::size_t width) {
  std::string text(cp437.substr(0, width));
  text.resize(width, ' ');
  return utf8(text);
}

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
  std::string table = "Saved sessions in " + folder + ", newest first:\n" + cell("started", 21) +
                      "    keys  matches  " + cell("player one", name_width) + "  wins  " +
                      cell("player two", name_width) + "  wins  file\n";
  for (const SessionFile& s : sessions) {
    const std::string file = std::filesystem::path(s.path).filename().string();
    table += cell(s.started, 21);
    try {
      const SessionPlan plan = plan_session(s.path, read_recording_text(s.path), data_dirs, false);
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
