// Reading the program's command line and the settings file, and the files they name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/command_line/settings_file.hpp"
#include "host/options/option_table.hpp"
#include "host/options/options.hpp"
#include "host/sessions/recording.hpp"

namespace host {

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
Options read_named_files(CommandLine command_line, std::vector<LineCheck>* replay_checks = nullptr);

// The settings and both passes, so that every mistake is reported before the program
// starts.
Options parse_options(const std::vector<std::string>& args,
                      std::vector<LineCheck>* replay_checks = nullptr);

// --help: one line (or two) per option of the table, the front ends' among them.
// `given`: the options given with --help, which may ask for a program's own lines;
// `everything`: every line there is.
std::string usage_text(const OptionValues* given = nullptr, bool everything = false);

// Every option the command line takes, the front ends' and the session layers' too
// (not the short forms such as --headless); for checks that --help names each.
std::vector<std::string_view> option_names();

}  // namespace host
