// Recordings of a session: the seed, the DOS command line and every key poll's result,
// written as the game runs and read back strictly for a replay.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/machine.hpp"

namespace host {

// The file is text:
//   ironpitbrawler recording 1
//   seed 4711
//   command-line "zoom"
//   {idle:3}{enter}Ann{enter}
//   {idle:120}{esc}
// After the three header lines the rest is a key script. A line starts with the
// empty polls before its first key, and the keys that followed with no empty poll
// between them share it; a last {idle:N} line holds the empty polls before the
// session ended. A blank is written {code:32}, which no editor strips off the end of
// a line. The command line is written in the key-script notation between the quotes,
// so every byte and trailing blanks survive editing.
inline constexpr std::string_view recording_header = "ironpitbrawler recording 1";

struct Recording {
  std::uint32_t seed = 0;
  std::string command_line;
  std::string keys;  // a key script
};

class RecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws RecordingError, naming the line, for anything that is not a recording.
Recording parse_recording(std::string_view text);
// Reads and parses a file; throws RecordingError (naming the file) when it cannot.
Recording read_recording(const std::string& path);

// The header lines for a seed and a command line.
std::string recording_start(std::uint32_t seed, std::string_view command_line);

// Writes a recording as the game runs. Every key is flushed at once, so a crash or a
// break keeps what was played; an empty poll only counts, it never writes or allocates.
class Recorder final : public platform::PollWatcher {
 public:
  // Creates or truncates the file; throws RecordingError when it cannot.
  explicit Recorder(const std::string& path);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Writes the header lines. Call once, before the first poll.
  void start(std::uint32_t seed, std::string_view command_line);
  // The result of one key poll: "" when it found no key.
  void poll(std::string_view key) override {
    if (key.empty()) {
      ++empty_polls_;
    } else {
      write_key(key);
    }
  }
  // Writes the empty polls since the last key and closes the file. False when any
  // write failed along the way (disk full and the like).
  bool finish();

  const std::string& path() const { return path_; }

 private:
  void write_idle();
  void write_key(std::string_view key);
  void write(std::string_view text);

  std::string path_;
  std::FILE* file_ = nullptr;
  std::uint64_t empty_polls_ = 0;  // since the last key
  std::size_t line_length_ = 0;    // of the line being written, 0 before its first key
  bool failed_ = false;
};

}  // namespace host
