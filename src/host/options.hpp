// The program's command line: options for the modern front ends, and the words that
// make up the game's own DOS command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/keyboard/key_map.hpp"
#include "host/keyboard/repeat_mode.hpp"
#include "host/option_table.hpp"
#include "host/recording.hpp"
#include "host/settings_file.hpp"
#include "platform/comforts.hpp"
#include "platform/key_script.hpp"

namespace host {

// The players the computer plays (--computer=1|2|both).
struct ComputerSeats {
  bool player_one = false;
  bool player_two = false;
  bool any() const { return player_one || player_two; }
  bool operator==(const ComputerSeats&) const = default;
};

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
  ComputerSeats computer;
  int level = 2;                // the computer's level: 1 easy, 2 normal, 3 hard
  platform::Comforts comforts;  // --comforts, or those of the recording replayed
  bool comforts_given = false;  // --comforts (or the settings' comforts) was given
  bool help = false;
  bool version = false;
  host::keyboard::RepeatMode key_repeat = host::keyboard::RepeatMode::pc;
  std::string keymap;              // --keymap as given, or "" for the PC's own keys
  host::keyboard::KeyMap key_map;  // read from it
  OptionValues frontend_options;   // the front ends' and session layers' own options
};

// A file named on the command line.
struct NamedFile {
  std::string option;
  std::string path;
  bool written;  // a file the program writes
};

// What the command line says before any file it names is looked at.
struct CommandLine {
  Options options;
  // The keys of --keys and --keys-file in the order given: a script's steps, or a file.
  struct Keys {
    std::vector<platform::ScriptStep> steps;
    std::string file;  // --keys-file, else ""
  };
  std::vector<Keys> keys;
  std::vector<NamedFile> files;  // every file named, for the checks across them
  bool words = false;            // any words besides the options
  std::string keymap_source;     // "FILE:LINE" when the key map came from the settings
};

// The first pass, which reads no file: every option is known, its value checked and
// converted, and the options agree with each other (--save with --no-save, --continue
// with --seed and the like, the session layers' own rules). Throws OptionsError with a
// one-line message. The front ends' names and their own options are those linked in.
// The settings come before the command line, which wins: a setting whose option the
// command line gives is left out, as are the comforts (and, for --replay, the computer)
// where a recording brings its own; a setting's mistake is named by its FILE:LINE.
CommandLine parse_command_line(const std::vector<std::string>& args,
                               const std::vector<Setting>& settings = {});

// The second pass: the files and folders named are checked (a data folder that is
// one, no directory for a file, no file written over another one named, a --continue
// file that is there), and --keys-file, --keymap and --replay read. A replay sets the
// seed and the command line from the recording, puts its keys before those of --keys
// and keeps its checks. Throws OptionsError.
Options read_named_files(CommandLine command_line);

// The settings and both passes, so that every mistake is reported before the program
// starts.
Options parse_options(const std::vector<std::string>& args);

// --help: one line (or two) per option of the table, the front ends' among them.
// `given`: the options given with --help, which may ask for a session layer's own lines;
// `everything`: every line there is.
std::string usage_text(const OptionValues* given = nullptr, bool everything = false);

// Every option the command line takes, the front ends' and the session layers' too
// (not the short forms such as --headless); for checks that --help names each.
std::vector<std::string_view> option_names();

}  // namespace host
