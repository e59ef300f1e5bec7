// Recordings of a session: the seed, the DOS command line and every key poll's result,
// written as the game runs and read back strictly for a replay.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/sessions/poll_watcher.hpp"
#include "host/sessions/row_state_check.hpp"
#include "host/sessions/state_check.hpp"
#include "match/game_state.hpp"
#include "platform/key_script.hpp"
#include "platform/machine.hpp"

namespace host {

// The file is text:
//   ironpitbrawler recording 4
//   seed 4711
//   command-line "zoom"
//   comforts players-on-top,arrows
//   computer 2 level 3
//   {idle:3}{enter}Ann{enter}
//   check seed 5A1B2C rows 0F9E8D7C
//   {idle:120}{esc}
//   check seed 00A3F1 rows 7C21D0E4
//   summary matches 1 keys 9 wins 1 0 names "Ann" "Bob"
// The header lines are the format line, the seed, the command line, then lines of a
// keyword and its value (a key line holds no blank: a blank key is {code:32}): the
// comforts the session was played with, only where some were on; the seats the computer
// played from the start (1, 2 or both, as --computer says) and its level, only where it
// played. Its keys are key lines like any other. After the header come key lines, each
// followed by its check line. The key lines joined are a key script. A line starts with the empty
// polls before its first key, and the keys that followed with no empty poll between them share it;
// a last {idle:N} line holds the empty polls before the session ended. A blank is written
// {code:32}, which no editor strips off the end of a line. The command line is written
// in the key-script notation between the quotes, so every byte and trailing blanks
// survive editing.
// A check line holds the generator's state (6 hex digits) and the hash of the screen
// (8 hex digits) as they were at the poll after the line's last one, or when the
// session ended; a replay compares them there. Only the last key line may lack its
// check (a session cut off while that line was being written). The word before the
// hash names it: "rows" (row_state_check), or "screen" (state_check), the only one of
// format 3, which format 4 also reads (a session of format 3 continued keeps its
// checks as they are).
// A summary line, between a check line and the next key line, tells what the session
// holds so far: written after each match ends and once more at the end, so that the
// list of sessions reads the last line alone. The names are quoted as the command line
// is (a quote as {code:34}). A replay skips summary lines, whatever they say.
// Format 3 is format 4 without its keyword lines, summaries and rows' checks; format 1, written
// before the checks, has key lines only. Both still play, format 1 unchecked; a session continued
// becomes format 4 (the first lines have the same length).
inline constexpr int recording_format = 4;
inline constexpr std::string_view recording_header = "ironpitbrawler recording 4";
inline constexpr std::string_view recording_header_no_keywords = "ironpitbrawler recording 3";
inline constexpr std::string_view recording_header_unchecked = "ironpitbrawler recording 1";
// The largest recording read back or written: far beyond any session played by hand,
// small enough that a wrong file is refused instead of filling memory.
inline constexpr std::size_t max_recording_size = std::size_t{64} << 20;

// The computer's part in a session: the seats it played from the start, and its level
// (1-3).
struct RecordedComputer {
  bool player_one = false;
  bool player_two = false;
  int level = 2;
  bool any() const { return player_one || player_two; }
  bool operator==(const RecordedComputer&) const = default;
};

// One check line, placed in the session.
struct LineCheck {
  std::uint64_t polls = 0;  // key polls of the session before it was taken
  int line = 0;             // the number of the key line it follows, for reports
  StateCheck state;
  std::size_t end = 0;  // the text's bytes up to and with the check line
  CheckHash hash = CheckHash::screen;
};

// What a session holds, as its summary line says (or a replay finds).
struct SessionSummary {
  std::uint64_t keys = 0;  // typed in the session
  int matches = 0;
  std::array<std::string, 2> names;  // code page 437; "" before the players were set up
  std::array<int, 2> wins{};
  bool operator==(const SessionSummary&) const = default;
};
// The summary line for a game as it stands, without its line end.
std::string summary_line(const SessionSummary& s);
// The summary a line holds, or nothing when it is none.
std::optional<SessionSummary> parse_summary_line(std::string_view line);

struct Recording {
  int format = recording_format;
  std::uint32_t seed = 0;
  std::string command_line;
  platform::Comforts comforts;              // those the session was played with
  RecordedComputer computer;                // where and how well it played, if it did
  std::vector<platform::ScriptStep> steps;  // the key lines' steps, one after another
  std::vector<LineCheck> checks;            // in the order of the file; none in format 1
  std::size_t header_end = 0;               // the bytes of the header lines
  std::uint64_t polls = 0;                  // the key polls of all its key lines
  bool summary_last = false;                // the last line is a summary line
};

// The whole lines of a recording that was cut off or damaged after its header.
struct RecordingPrefix {
  Recording recording;  // every line before the first that is not whole
  std::string damage;   // "" when all of it is whole, else "line N: what is wrong"
};

class RecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws RecordingError, naming the line, for anything that is not a recording.
Recording parse_recording(std::string_view text);
// Reads as far as the lines are whole; throws RecordingError for a header that is not.
// A key line whose check line is damaged is kept, unchecked, as the last line.
RecordingPrefix parse_recording_prefix(std::string_view text);
// The header lines alone, from a text that holds at least them (the first lines of a
// file); throws RecordingError, naming the line, for a header that is not whole.
Recording parse_recording_header(std::string_view text);
// Reads and parses a file; throws RecordingError (naming the file) when it cannot.
Recording read_recording(const std::string& path);
// Reads a file whole, up to the largest size of a recording; throws RecordingError.
std::string read_recording_text(const std::string& path);

// The header lines of a new recording for a seed, a command line, the comforts and the
// computer.
std::string recording_start(std::uint32_t seed, std::string_view command_line,
                            const platform::Comforts& comforts = {},
                            const RecordedComputer& computer = {});
// The computer line's value: "2 level 3".
std::string computer_words(const RecordedComputer& computer);
// The computer's own seed where it takes over a recorded session at its end: drawn
// from the session's seed and the key polls replayed, so one file goes on one way.
std::uint32_t continued_computer_seed(std::uint32_t seed, std::uint64_t polls);
// A check line, without its line end.
std::string check_line(const StateCheck& state, CheckHash hash = CheckHash::screen);

// Writes a recording as the game runs. Every key is flushed at once, so a crash or a
// break keeps what was played. The first empty poll after a key ends the key line with
// its check; any other empty poll only counts, it never writes or allocates. The first
// write that fails (a full disk, the size limit) stops the writing for good: the file
// keeps its whole tokens and lines, and the game goes on.
class Recorder final : public PollWatcher {
 public:
  // Creates or truncates the file; throws RecordingError when it cannot.
  explicit Recorder(const std::string& path);
  // Writes to a file the caller opened, positioned at its end after `size` bytes (a
  // header already there when not 0); closed here. Writing stops before the file would
  // grow past `limit`.
  Recorder(std::string path, std::FILE* file, std::size_t size = 0,
           std::size_t limit = max_recording_size);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Writes the header lines. Call once, before the first poll. False when they cannot
  // be written: better no game than one whose recording is lost. A write that fails
  // after this is reported on standard error at once, and the recording stops there
  // while the game goes on.
  bool start(std::uint32_t seed, std::string_view command_line,
             const platform::Comforts& comforts = {}, const RecordedComputer& computer = {});
  // The result of one key poll: "" when it found no key.
  void poll(const platform::Machine& m, std::string_view key) override {
    if (!key.empty()) {
      write_key(m, key);
      return;
    }
    if (line_length_ > 0) end_line(m);
    if (game_ != nullptr && game_->games_completed != summarized_matches_) write_summary();
    ++empty_polls_;
  }
  // Writes the last line (the empty polls since the last key) with the check of the
  // machine as it ends, and closes the file. False when any write failed along the
  // way (disk full and the like).
  bool finish(const platform::Machine& m);

  // Writes a summary line of this game after each match ends and at the end (null:
  // none, as before format 4).
  void summarize(const match::GameState* g) { game_ = g; }
  // Hears polls without writing, for polls whose lines the file keeps already: what
  // comes after them is written as one run would have written it. Ended by hold() or
  // resume_at(), at a line's end.
  void skim() { skimming_ = true; }
  // Keeps all that is written in memory until resume_at(): a session being resumed
  // changes on disk only once its players take over.
  void hold() {
    end_skim();
    held_ = true;
  }
  // Cuts the file to its first `size` bytes and writes what was held after them.
  void resume_at(std::size_t size);
  // The hash the check lines hold from here on: the rows' (as this format writes them)
  // unless set for a file of format 3.
  void check_with(CheckHash hash) { hash_ = hash; }
  // Writes the file's first line anew (an older format's, as long as this one's).
  void rewrite_first_line(std::string_view line);

  const std::string& path() const { return path_; }
  // "" while every write has succeeded; else why the writing stopped.
  const std::string& failure() const { return failure_; }
  std::uint64_t keys() const { return keys_; }  // keys written

 private:
  void write_idle();
  void write_key(const platform::Machine& m, std::string_view key);
  void write_summary();
  void end_skim() {
    if (!skimming_) return;
    skimming_ = false;
    line_length_ = 0;  // the kept lines end there
  }
  void end_line(const platform::Machine& m);  // the key line's end and its check line
  void write(std::string_view text);
  void flush();
  void stop(const std::string& why);  // the first failure, reported once the header is written

  std::string path_;
  std::FILE* file_ = nullptr;
  std::uint64_t empty_polls_ = 0;  // since the last key
  std::size_t line_length_ = 0;    // of the key line being written, 0 before its first key
  std::size_t size_ = 0;           // of the file
  std::size_t limit_ = max_recording_size;
  std::uint64_t keys_ = 0;
  CheckHash hash_ = CheckHash::rows;
  RowStateChecker rows_;
  const match::GameState* game_ = nullptr;
  int summarized_matches_ = 0;  // the matches the last summary line told of
  bool skimming_ = false;
  bool held_ = false;
  std::string held_text_;
  std::string failure_;
  bool started_ = false;
};

// Holds a replay to the checks of its recording: the first check that differs ends the
// program with exit code 1, and the report names its key line.
class ReplayChecker : public PollWatcher {
 public:
  ReplayChecker(std::string path, std::vector<LineCheck> checks);
  // Checks that stay the caller's, kept alive as long as the checker.
  ReplayChecker(std::string path, std::span<const LineCheck> checks);
  ReplayChecker(const ReplayChecker&) = delete;
  ReplayChecker& operator=(const ReplayChecker&) = delete;
  void poll(const platform::Machine& m, std::string_view key) override;
  // The program has ended: a check due now is compared; one the replay never reached
  // is a divergence too, unless the user left before it.
  void finish(const platform::Machine& m, bool user_left);
  // "" while the replay agrees with the recording; else what differs, where.
  const std::string& divergence() const { return divergence_; }

 private:
  bool due() const;  // the next check is to be compared at this poll
  bool agrees(
      const platform::Machine& m);  // compares the next check; false (and the report) if not

  std::string path_;
  std::vector<LineCheck> own_checks_;
  std::span<const LineCheck> checks_;
  RowStateChecker rows_;
  std::size_t next_ = 0;
  std::uint64_t polls_ = 0;
  std::string divergence_;
};

}  // namespace host
