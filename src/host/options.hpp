// The program's command line: options for the modern front ends, and the words that
// make up the game's own DOS command line.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/keyboard/key_map.hpp"
#include "host/keyboard/repeat_mode.hpp"
#include "host/recording.hpp"
#include "platform/key_script.hpp"

namespace host {

struct Options {
  std::string frontend;  // a linked front end's name, or "" for the automatic choice
  std::optional<std::uint32_t> seed;
  int pace = 20;                           // match-loop passes per second; 0 = unpaced
  std::vector<platform::ScriptStep> keys;  // typed before the user's own, in order
  std::string dump_screen;                 // file for the last screen, or ""
  std::string data_dir;
  std::string record;                    // --record: the file the session is recorded to, or ""
  std::string replay;                    // --replay: the recording played back, or ""
  std::vector<LineCheck> replay_checks;  // the checks of that recording
  bool save = false;           // --save: keep the session also where no user types (headless)
  bool no_save = false;        // --no-save: keep no session this time
  bool resume = false;         // --continue[=FILE]: go on with a saved session
  std::string resume_file;     // its file, or "" for the latest
  bool list_sessions = false;  // --sessions
  std::string command_line;    // the non-option words joined by single blanks
  int computer = 0;            // the players the computer plays: bit 1 player one, bit 2 player two
  int level = 2;               // the computer's level: 1 easy, 2 normal, 3 hard
  bool help = false;
  bool version = false;
  host::keyboard::RepeatMode key_repeat = host::keyboard::RepeatMode::pc;
  std::string keymap;                      // --keymap as given, or "" for the PC's own keys
  host::keyboard::KeyMap key_map;          // read from it
  std::vector<std::string> frontend_args;  // the front ends' own options, as given
};

class OptionsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws OptionsError with a one-line message for a bad option. The front ends' names
// and their own options are those of the front ends linked in. Key scripts are parsed
// and --keys-file, --keymap and --replay read here, and the files and folders named
// are checked (no empty names, no directory for a file, no file written over another
// one named), so a mistake is reported before the program starts. A replay sets the
// seed and the command line from the recording, puts its keys before those of --keys
// and keeps its checks.
Options parse_options(const std::vector<std::string>& args);

std::string usage_text();

}  // namespace host
