// Reading the settings file.
#include "host/command_line/settings_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "host/options/option_table.hpp"
#include "host/registry/frontend_registry.hpp"
#include "host/system/quoted_text.hpp"

namespace host {
namespace {

// A setting's name is its option's without the dashes. A flag takes on or off in the file and
// becomes a bare option or nothing.
struct SettingName {
  std::string_view name;
  bool flag;
};

// The size has to grow with the list. Were it larger than the list, the entries left over would
// have empty names, and a line such as "= x" would pass as a setting.
constexpr std::array<SettingName, 11> names{{
    {"frontend", false},
    {"keymap", false},
    {"key-repeat", false},
    {"scale", false},
    {"scaling", false},
    {"aspect", true},
    {"fullscreen", true},
    {"computer", false},
    {"level", false},
    {"comforts", false},
    {"pace", false},
}};

const SettingName* find_name(std::string_view name) {
  for (const SettingName& n : names)
    if (n.name == name) return &n;
  return nullptr;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // The carriage return is taken off the end only, so files with CRLF line ends work, while one
  // inside a value is still refused as a control byte.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool has_control_bytes(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20; the
    // cast lets UTF-8 text through.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// The file's name as a message shows it.
std::string shown_path(const std::string& path) {
  return has_control_bytes(path) ? quoted(path, 200) : path;
}

// The option a command-line argument gives: "--frontend" for --terminal and the like.
std::string option_given(const std::string& arg) {
  // The argument must begin with two dashes, or substr(2) could throw. Mapping --terminal to
  // --frontend lets it override a frontend setting.
  const std::string name = arg.substr(0, arg.find('='));
  return find_frontend(std::string_view(name).substr(2)) ? "--frontend" : name;
}

}  // namespace

bool is_setting_name(std::string_view name) { return find_name(name) != nullptr; }

bool is_flag_setting(std::string_view name) {
  const SettingName* n = find_name(name);
  return n != nullptr && n->flag;
}

std::string setting_names() {
  std::string list;
  for (const SettingName& n : names) {
    if (!list.empty()) list += ", ";
    list += n.name;
  }
  return list;
}

std::vector<Setting> parse_settings(std::string_view text, const std::string& path) {
  std::vector<Setting> settings;
  int number = 0;
  while (!text.empty()) {
    // A last line without a newline gives npos, cut down to the size. For "a\nb" the first round
    // removes two characters, the second just one.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    // Blank lines and comments are counted too, so the number is the one an editor shows.
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const std::string source = shown_path(path) + ":" + std::to_string(number);
    // The first equals sign splits the line, so a value may hold more of them. A # after the start
    // of the line belongs to the value.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      throw OptionsError(source + ": expected NAME = VALUE, not " + quoted(line));
    const std::string_view name = trim(line.substr(0, eq));
    const std::string_view value = trim(line.substr(eq + 1));
    if (!is_setting_name(name))
      throw OptionsError(source + ": there is no setting " + quoted(name) + " (the settings are " +
                         setting_names() + ")");
    if (has_control_bytes(value))
      throw OptionsError(source + ": the value of " + std::string(name) +
                         " holds control bytes: " + quoted(value));
    // A second line for the same name is an error, not an override, and the message gives both
    // places.
    for (const Setting& s : settings)
      if (s.name == name)
        throw OptionsError(source + ": " + std::string(name) + " is set twice (also at " +
                           s.source + ")");
    settings.push_back({std::string(name), std::string(value), source});
  }
  return settings;
}

std::vector<Setting> read_settings_file(const std::string& path, bool missing_ok) {
  const std::string named = "the settings file " + shown_path(path);
  // Not blocking on a FIFO: it is refused once it is seen to be one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Only a file that is not there may be passed over; one that exists but cannot be opened is an
    // error even at the default path.
    if (missing_ok && errno == ENOENT) return {};
    throw OptionsError("cannot read " + named + " (" + std::strerror(errno) + ")");
  }
  struct stat st {};
  std::string text;
  std::string problem;
  // Asks about the open descriptor, not the path, so the file examined is the one that is read.
  if (::fstat(fd, &st) != 0) {
    problem = "cannot read " + named + " (" + std::strerror(errno) + ")";
  } else if (!S_ISREG(st.st_mode)) {
    problem = named + " is not a regular file" +
              (S_ISDIR(st.st_mode)    ? " but a folder"
               : S_ISFIFO(st.st_mode) ? " but a FIFO"
                                      : "");
  } else {
    std::array<char, 4096> piece;
    for (;;) {
      const ssize_t n = ::read(fd, piece.data(), piece.size());
      // A read broken off by a signal is simply tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        problem = "cannot read " + named + " (" + std::strerror(errno) + ")";
        break;
      }
      if (n == 0) break;
      text.append(piece.data(), static_cast<std::size_t>(n));
      // Tested after each piece, so the text held exceeds the limit by at most 4096 bytes.
      if (text.size() > max_settings_size) {
        problem =
            named + " is too large (over " + std::to_string(max_settings_size / 1024) + " KiB)";
        break;
      }
    }
  }
  ::close(fd);
  // Problems are kept until here so that the descriptor is closed before anything is thrown.
  if (!problem.empty()) throw OptionsError(problem);
  return parse_settings(text, path);
}

std::optional<std::string> default_settings_path(const char* xdg_config_home, const char* home) {
  // Unset, empty and relative values are passed over. With XDG_CONFIG_HOME empty and HOME=/home/u
  // the path is /home/u/.config/ironpitbrawler/settings.
  const auto absolute = [](const char* p) { return p != nullptr && p[0] == '/'; };
  if (absolute(xdg_config_home)) return std::string(xdg_config_home) + "/ironpitbrawler/settings";
  if (absolute(home)) return std::string(home) + "/.config/ironpitbrawler/settings";
  return std::nullopt;
}

std::vector<Argument> with_settings(const std::vector<std::string>& args,
                                    const std::vector<Setting>& settings,
                                    bool (*linked)(std::string_view option)) {
  std::set<std::string, std::less<>> given;
  std::vector<Argument> out;
  // Arguments from "--" on are words, so they neither override a setting nor are rewritten below.
  auto end = std::find(args.begin(), args.end(), "--");
  for (auto it = args.begin(); it != end; ++it)
    if (it->rfind("--", 0) == 0) given.insert(option_given(*it));
  const bool replay = given.count("--replay") > 0, resume = given.count("--continue") > 0;
  for (const Setting& s : settings) {
    const std::string option = "--" + s.name;
    if (given.count(option) > 0) continue;
    if (!linked(option)) continue;
    // Dropped in silence, since check_together would otherwise refuse a comforts setting beside
    // --replay or --continue as if the player had typed it.
    if (s.name == "comforts" && (replay || resume)) continue;
    if ((s.name == "computer" || s.name == "level") && replay) continue;
    if (is_flag_setting(s.name)) {
      if (s.value != "on" && s.value != "off")
        throw OptionsError(s.source + ": " + s.name + " is on or off, not '" + s.value + "'");
      // "fullscreen = on" becomes --fullscreen; "off" adds nothing.
      if (s.value == "on") out.push_back({option, s.source});
      continue;
    }
    out.push_back({option + "=" + s.value, s.source});
  }
  for (auto it = args.begin(); it != args.end(); ++it) {
    const std::string& arg = *it;
    const auto eq = arg.find('=');
    // Flags typed with a value are rewritten the same way. --fullscreen=off leaves no argument,
    // yet its name is in `given`, so it still cancels "fullscreen = on" from the file.
    if (it < end && arg.rfind("--", 0) == 0 && eq != std::string::npos &&
        is_flag_setting(std::string_view(arg).substr(2, eq - 2))) {
      const std::string_view value = std::string_view(arg).substr(eq + 1);
      if (value != "on" && value != "off")
        throw OptionsError(arg.substr(0, eq) + " is on or off, not '" + std::string(value) + "'");
      if (value == "on") out.push_back({arg.substr(0, eq), ""});
      continue;
    }
    // The empty source marks the user's own argument. The "--" is passed on too, as
    // parse_command_line needs it.
    out.push_back({arg, ""});
  }
  return out;
}

std::vector<Setting> read_settings(const std::vector<std::string>& args) {
  bool none = false, quiet = false;
  std::string file;
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--no-settings") none = true;
    // The last --settings= wins, and an empty one counts as none.
    if (arg.rfind("--settings=", 0) == 0) file = arg.substr(std::string_view("--settings=").size());
    if (arg == "--headless" || arg == "--frontend=headless" || arg == "--help" ||
        arg == "--version")
      quiet = true;
  }
  if (none && !file.empty())
    throw OptionsError("--settings and --no-settings say opposite things; give one");
  // Comes before the test of `quiet`, so a file named outright is read even with --headless or
  // --help, and it must exist.
  if (!file.empty()) return read_settings_file(file, false);
  if (none || quiet) return {};
  const std::optional<std::string> path =
      default_settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  // The default file is optional: no usable path, or no file there, gives no settings.
  return path ? read_settings_file(*path, true) : std::vector<Setting>{};
}

}  // namespace host
