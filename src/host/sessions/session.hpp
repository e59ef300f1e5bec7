// A session saved as it is played: a new one in the sessions folder, or a saved one
// resumed where its players left it and recorded on into the same file; the runs of the
// program that play it; and the table of the saved sessions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/sessions/recording.hpp"
#include "host/sessions/session_files.hpp"
#include "host/sessions/session_frontend.hpp"
#include "host/sessions/session_replay.hpp"
#include "match/game_state.hpp"
#include "platform/key_script.hpp"
#include "platform/machine.hpp"

namespace host {

class Session final : public PollWatcher {
 public:
  // Begins a new session file in the folder. When that fails the game goes on unsaved,
  // and finish() says why.
  void start_new(std::uint32_t seed, std::string_view command_line,
                 const platform::Comforts& comforts = {}, const RecordedComputer& computer = {});

  // What the machine plays to bring a resumed session back: the script's first
  // unseen_polls polls are the session's, replayed unseen, then come the keys given.
  struct Resume {
    std::uint32_t seed = 0;
    std::string command_line;
    platform::Comforts comforts;
    RecordedComputer computer;        // the seats it played, to be taken over at the end
    std::uint32_t computer_seed = 0;  // its generator's from there, drawn from the file
    std::vector<platform::ScriptStep> script;
    std::uint64_t unseen_polls = 0;
    std::string warning;  // "" or what of a damaged file is dropped
  };
  // Reads the file, held by `lock` for the run; throws SessionError for one that is not
  // a session. `keys` come after the session's own (--keys). With `save` the session
  // goes on into the same file once the players take over; until then the file is not
  // touched, and a damaged file is kept whole beside it before its broken rest is cut.
  Resume resume(const std::string& path, SessionLock lock, bool save,
                std::vector<platform::ScriptStep> keys);

  // A callable that runs the program on a machine and returns its exit code, held by
  // reference: it must outlive the play. Not a std::function: the game sleeps inside
  // the call, and the browser build leaves the C++ library out of its sleep analysis.
  class Run {
   public:
    Run() = default;
    template <class F>
    Run(F& f)  // from any callable, as std::function converts
        : callable_(&f),
          call_([](void* c, platform::Machine& m) { return (*static_cast<F*>(c))(m); }) {}
    int operator()(platform::Machine& m) const { return call_(callable_, m); }

   private:
    void* callable_ = nullptr;
    int (*call_)(void*, platform::Machine&) = nullptr;
  };

  // How the program runs on the machine.
  struct Play {
    // Hears every poll in place of the session's own saving (--record); may be null.
    PollWatcher* recorder = nullptr;
    // A replay's checks (--replay); a resumed session's own take their place. May be null.
    PollWatcher* checks = nullptr;
    // Runs the program on the machine and returns its exit code.
    Run run;
    // False when the run is not the game's (a joiner's): it is never played again.
    bool game = true;
    // The game's state as `run` plays it, for the session's summary lines; may be null.
    const match::GameState* game_state = nullptr;
  };
  // Runs the program on the machine, its front end and key source set up, watched as
  // `p` says: a resumed session's polls unseen first, held to their checks. When the
  // game ended the session itself during that replay, its players take over earlier:
  // the machine is restarted and played again, unchecked, up to there. Throws
  // SessionError, the file left as it is, when the replay differed from the file.
  // The machine's front end is this session's from here on (see SessionFrontend).
  int play(platform::Machine& m, const Play& p);

  void poll(const platform::Machine& m, std::string_view key) override;
  // The program has ended: the last line is written and the file closed (a new session
  // in which no key was typed is not kept). "" or why no session was saved at all (a
  // write that fails along the way is reported at once, by the recorder).
  std::string finish(const platform::Machine& m);

  bool saving() const { return recorder_ != nullptr; }

 private:
  // After the run of a resumed session: the replay again when the game ended the
  // session itself during it (see play()).
  std::optional<Resume> resume_again(const platform::Machine& m, bool user_left);
  bool unseen() const { return seen_ != nullptr && seen_->unseen(); }
  void take_over();
  // Opens the file to go on after its kept lines, holding what is written till then.
  void hold_file(KeptLines kept);

  std::unique_ptr<Recorder> recorder_;
  std::string problem_;  // why nothing is saved at all
  SessionLock lock_;     // of a resumed session's file
  // The session being resumed: its file, its lines and its replay's checks.
  std::string path_;
  Recording recording_;
  std::unique_ptr<ResumeWatch> watch_;
  std::vector<platform::ScriptStep> keys_;  // typed after the session's own
  std::string damaged_text_;  // a damaged file's whole text, until it is kept beside it
  std::string damage_;        // "" or where the file is damaged, and how
  std::string kept_copy_;     // where the damaged file was kept
  std::unique_ptr<SessionFrontend> seen_;
  const match::GameState* game_ = nullptr;
  bool save_ = false;
  std::uint64_t skip_polls_ = 0;  // replayed polls whose lines the file keeps
  std::size_t kept_bytes_ = 0;
  bool taken_over_ = true;  // the players have taken over (from the start, in a new session)
  bool fresh_ = false;      // a new session
};

// The session written last in the sessions folder that no other copy of the game holds,
// locked for this one; `note` says which were passed over as in use. Throws
// SessionError when there is none.
struct LatestSession {
  std::string path;
  SessionLock lock;
  std::string note;
};
LatestSession latest_session();
// The session file named, locked for this copy of the game; throws SessionError when
// another copy holds it.
SessionLock lock_named_session(const std::string& path);

// The saved sessions of the folder as a table, newest first: start time, keys typed,
// matches played, each player's name and wins, and the file.
std::string sessions_table(const std::string& folder, const std::vector<std::string>& data_dirs);

}  // namespace host
