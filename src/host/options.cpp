#include "host/options.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string_view>
#include <sstream>
#include <utility>

#include "host/frontend_registry.hpp"
#include "host/recording.hpp"
#include "host/screen_dump.hpp"
#include "host/screen_image.hpp"
#include "host/data_dirs.hpp"
#include "platform/machine.hpp"

namespace host {
namespace {

long parse_integer(const std::string& option, const std::string& text, long min, long max) {
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < min || value > max)
    throw OptionsError(option + " needs a whole number from " + std::to_string(min) + " to " +
                       std::to_string(max) + ", not '" + text + "'");
  return value;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OptionsError("cannot read the key file " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The option of a linked front end with that name, or null.
const FrontendOption* frontend_option(std::string_view name) {
  for (const FrontendEntry& e : registered_frontends())
    for (const FrontendOption& option : e.options)
      if (option.name == name) return &option;
  return nullptr;
}

// "window|terminal|headless", or with a separator of choice.
std::string frontend_names(std::string_view before, std::string_view between) {
  std::string names;
  for (const FrontendEntry& e : registered_frontends()) {
    names += names.empty() ? std::string_view{} : between;
    names += before;
    names += e.name;
  }
  return names;
}

// An option and its meaning, the meanings lined up in one column.
std::string usage_line(const std::string& option, std::string_view meaning) {
  constexpr std::size_t column = 39;
  const std::string text = "  " + option;
  return text + std::string(text.size() + 2 < column ? column - text.size() : 2, ' ') +
         std::string(meaning) + "\n";
}

// The options that only take a file or folder name.
struct PathOption {
  std::string_view name;
  std::string Options::*field;
};
constexpr PathOption path_options[] = {
    {"--dump-screen", &Options::dump_screen},
    {"--data-dir", &Options::data_dir},
    {"--record", &Options::record},
    {"--replay", &Options::replay},
    {"--keymap", &Options::keymap},
};

}  // namespace

std::string usage_text() {
  std::string text =
      "Usage: ironpitbrawler [OPTION]... [WORD]\n"
      "A two-player, one-keyboard arena combat game.\n"
      "\n" +
      usage_line("--frontend=" + frontend_names("", "|"), "how to show the game") +
      usage_line(frontend_names("--", ", "), "short forms of the above") +
      "  --seed=N          start the random generator at N (0 <= N < 16777216)\n"
      "  --pace=N          match passes per second (default 20, 0 = unpaced)\n"
      "  --keys=SCRIPT     keys typed before your own ({enter}, {esc}, {up}, {idle:N} ...)\n"
      "  --keys-file=FILE  the same, read from a file\n"
      "  --dump-screen=FILE  write the last screen to FILE when the program ends\n"
      "  --data-dir=DIR    where PITBRAWL.SCN, .FNT and .PAT are looked for\n"
      "  --record=FILE     record the session (seed, command line, keys) to FILE\n"
      "  --replay=FILE     play a recording back: its seed, command line and keys\n"
      "  --continue[=FILE]  go on with the latest saved session (or FILE) where it was left\n"
      "  --sessions        list the saved sessions, newest first\n"
      "  --no-save         keep no session this time (they are kept by default)\n"
      "  --save            keep the session also headless\n"
      "  --keymap=NAME|FILE  which key gives which: pc (default), laptop (player two on\n"
      "                    the cursor keys and right Shift), positions, or a file\n"
      "  --key-repeat=pc|each|host  held keys repeat as on the PC (only the last one\n"
      "                    pressed), each on its own, or as the computer repeats them\n"
      "  --computer=1|2|both  the computer plays that player (or both)\n"
      "  --level=1|2|3     the computer's level: easy, normal (default), hard\n";
  for (const FrontendEntry& e : registered_frontends()) text += e.usage;
  return text +
         "  --help, --version\n"
         "\n"
         "WORD: ZOOM (any case) skips the title screen.\n";
}

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> words;
  bool options_done = false;
  for (const std::string& arg : args) {
    if (options_done || arg.rfind("--", 0) != 0) {
      words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    const auto eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const bool has_value = eq != std::string::npos;
    const std::string value = has_value ? arg.substr(eq + 1) : std::string{};
    auto need_value = [&] {
      if (!has_value) throw OptionsError(name + " needs a value: " + name + "=...");
    };
    // A flag given a value is refused rather than the value ignored.
    auto no_value = [&] {
      if (has_value) throw OptionsError(name + " takes no value");
    };
    const auto path_option = std::find_if(std::begin(path_options), std::end(path_options),
                                          [&](const PathOption& p) { return p.name == name; });
    if (path_option != std::end(path_options)) {
      need_value();
      o.*(path_option->field) = value;
    } else if (name == "--continue") {
      if (has_value && value.empty()) throw OptionsError("--continue=FILE needs a file name");
      o.resume = true;
      o.resume_file = value;
    } else if (name == "--sessions") {
      no_value();
      o.list_sessions = true;
    } else if (name == "--save") {
      no_value();
      o.save = true;
    } else if (name == "--no-save") {
      no_value();
      o.no_save = true;
    } else if (name == "--help") {
      no_value();
      o.help = true;
    } else if (name == "--version") {
      no_value();
      o.version = true;
    } else if (find_frontend(std::string_view(name).substr(2))) {
      no_value();
      o.frontend = name.substr(2);  // --window and the like
    } else if (name == "--frontend") {
      need_value();
      if (!find_frontend(value))
        throw OptionsError("--frontend is " + frontend_names("", " or ") + " in this build, not '" +
                           value + "'");
      o.frontend = value;
    } else if (name == "--seed") {
      need_value();
      o.seed = static_cast<std::uint32_t>(parse_integer(name, value, 0, platform::seed_modulus - 1));
    } else if (name == "--pace") {
      need_value();
      o.pace = static_cast<int>(parse_integer(name, value, 0, 100000));
    } else if (name == "--keys") {
      need_value();
      o.keys += value;
    } else if (name == "--keys-file") {
      need_value();
      o.keys += read_file(value);
    } else if (name == "--computer") {
      need_value();
      if (value == "1" || value == "2") o.computer = value[0] - '0';
      else if (value == "both") o.computer = 3;
      else throw OptionsError("--computer is 1, 2 or both, not '" + value + "'");
    } else if (name == "--level") {
      need_value();
      o.level = static_cast<int>(parse_integer(name, value, 1, 3));
    } else if (name == "--key-repeat") {
      need_value();
      const auto mode = host::keyboard::repeat_mode_named(value);
      if (!mode) throw OptionsError("--key-repeat is pc, each or host, not '" + value + "'");
      o.key_repeat = *mode;
    } else if (const FrontendOption* option = frontend_option(name)) {
      if (option->takes_value) {
        need_value();
        parse_integer(name, value, option->min, option->max);
      } else {
        no_value();
      }
      o.frontend_args.push_back(arg);
    } else {
      throw OptionsError("unknown option " + name + " (see --help)");
    }
  }
  if (is_png_name(o.dump_screen) && !can_write_png())
    throw OptionsError("this build cannot write PNG pictures (it was built without libpng): "
                       "--dump-screen=" + o.dump_screen);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) o.command_line += ' ';
    o.command_line += words[i];
  }
  if (!o.keymap.empty()) {
    try {
      o.key_map = host::keyboard::load_key_map(o.keymap, data_search_dirs(o.data_dir));
    } catch (const host::keyboard::KeyMapError& e) {
      throw OptionsError(e.what());
    }
  }
  if (o.save && o.no_save) throw OptionsError("--save and --no-save say opposite things; give one");
  if (o.resume && (!o.replay.empty() || !o.record.empty() || o.seed || !words.empty()))
    throw OptionsError("--continue takes the seed, the command line and the recording from the "
                       "session; give no --replay, --record, --seed or words with it");
  if (!o.replay.empty()) {
    if (o.seed || !words.empty())
      throw OptionsError("--replay takes the seed and the command line from the recording; "
                         "give neither --seed nor words with it");
    try {
      Recording r = read_recording(o.replay);
      o.seed = r.seed;
      o.command_line = std::move(r.command_line);
      o.keys = std::move(r.keys) + o.keys;
      o.replay_checks = std::move(r.checks);
    } catch (const RecordingError& e) {
      throw OptionsError(e.what());
    }
  }
  return o;
}

}  // namespace host
