// What the command line asks for: options for the modern front ends, and the words that
// make up the game's own DOS command line. Values only: reading them is command_line's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/keyboard/key_map.hpp"
#include "host/keyboard/repeat_mode.hpp"
#include "host/options/option_table.hpp"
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
  std::string record;          // --record: the file the session is recorded to, or ""
  std::string replay;          // --replay: the recording played back, or ""
  bool save = false;           // --save: keep the session also where no user types (headless)
  bool no_save = false;        // --no-save: keep no session this time
  bool resume = false;         // --continue[=FILE]: go on with a saved session
  std::string resume_file;     // its file, or "" for the latest
  bool list_sessions = false;  // --sessions
  std::string command_line;    // the non-option words joined by single blanks
  ComputerSeats computer;
  int level = 2;                    // the computer's level: 1 easy, 2 normal, 3 hard
  bool computer_given = false;      // --computer or --level on the command line (not the settings)
  ComputerSeats replayed_computer;  // the computer whose keys the recording replayed holds
  int replayed_level = 2;           // and its level
  platform::Comforts comforts;      // --comforts, or those of the recording replayed
  bool comforts_given = false;      // --comforts (or the settings' comforts) was given
  bool help = false;
  bool version = false;
  host::keyboard::RepeatMode key_repeat = host::keyboard::RepeatMode::pc;
  std::string keymap;              // --keymap as given, or "" for the PC's own keys
  host::keyboard::KeyMap key_map;  // read from it
  OptionValues frontend_options;   // the front ends' and session layers' own options
};

}  // namespace host
