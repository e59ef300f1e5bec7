// The settings file: how the game looks and plays, one "name = value" a line, read
// before the command line, which wins over it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// One line of the file.
struct Setting {
  std::string name;    // a setting's name: a long option's without its "--"
  std::string value;   // as written, blanks around it dropped
  std::string source;  // "FILE:LINE", for messages
};

// The names the file takes: the long options of how the game looks and plays.
bool is_setting_name(std::string_view name);
// Those of them that are flags, written "on" or "off" (on the command line too:
// --fullscreen=off undoes the file for one run).
bool is_flag_setting(std::string_view name);
// "frontend, keymap, ..." for messages.
std::string setting_names();

// The largest settings file read.
inline constexpr std::size_t max_settings_size = 64 * 1024;

// Parses the text of the file named `path`; blank lines and lines beginning with '#'
// are skipped. Throws OptionsError naming FILE:LINE for a line that is no setting, a
// name that is none, a name given twice or a value holding control bytes.
std::vector<Setting> parse_settings(std::string_view text, const std::string& path);

// Reads and parses the file; throws OptionsError when it is not a regular file, cannot
// be read or is larger than max_settings_size. With `missing_ok` a file that is not
// there is no settings at all.
std::vector<Setting> read_settings_file(const std::string& path, bool missing_ok);

// CONFIG/ironpitbrawler/settings, CONFIG being XDG_CONFIG_HOME where it is an absolute
// path, else HOME/.config where HOME is one; nothing where neither is.
std::optional<std::string> default_settings_path(const char* xdg_config_home, const char* home);

// The settings file the command line asks for, read: --settings=FILE; none with
// --no-settings, for a headless run, --help and --version; else the default file if it
// is there. Throws OptionsError.
std::vector<Setting> read_settings(const std::vector<std::string>& args);

// One argument: from the command line (no source), or a setting's ("FILE:LINE").
struct Argument {
  std::string text;
  std::string source;
};

// The settings as arguments, then the command line's. A setting is left out where the
// command line gives its option, where this build does not take its option (`linked`
// says: the window's options in a build without a window), and where a recording
// brings its own (the comforts of a replay or a resumed session, a replay's computer).
// Flags are written on and off, also on the command line, where off undoes the setting.
// Throws OptionsError.
std::vector<Argument> with_settings(const std::vector<std::string>& args,
                                    const std::vector<Setting>& settings,
                                    bool (*linked)(std::string_view option));

}  // namespace host
