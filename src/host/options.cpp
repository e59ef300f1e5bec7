/*
 * Turns the command line into one checked Options value, or throws an OptionsError whose text can
 * be shown to the user as it is. parse_options goes over the arguments once and picks a branch by
 * option name: first the two tables of plain path and flag options, then the options with their
 * own handling, last those that linked front ends and session layers declare. Whatever depends on
 * several options together is checked after that pass, because options may come in any order.
 * Errors from key scripts, key maps, named files and recordings are caught and rethrown as
 * OptionsError, so a caller has one type to expect from them. The usage text asks the same
 * registries as the parser for front ends and their options.
 */
#include "host/options.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>

#include "host/data_dirs.hpp"
#include "host/frontend_registry.hpp"
#include "host/named_files.hpp"
#include "host/recording.hpp"
#include "host/screen_dump.hpp"
#include "host/screen_image.hpp"
#include "host/session_layer.hpp"
#include "platform/machine.hpp"

namespace host {
namespace {

long parse_integer(const std::string& option, const std::string& text, long min, long max) {
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars succeeds on a number followed by other text, stopping where the digits end, so
  // "12x" is caught only by comparing end with the end of the text. A number too large for long
  // leaves value at 0, which may lie in the range; ec catches that one. Both bounds are allowed
  // values.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < min ||
      value > max)
    throw OptionsError(option + " needs a whole number from " + std::to_string(min) + " to " +
                       std::to_string(max) + ", not '" + text + "'");
  return value;
}

// The largest key file read: as large as a recording may be.
constexpr std::size_t max_key_file_size = std::size_t{16} << 20;

// Appends a script's keys; `source` names it in an error.
void append_script(std::vector<platform::ScriptStep>& keys, std::string_view script,
                   const std::string& source) {
  try {
    // Parsed in full before anything is appended, so a script with an error adds none of its keys.
    const std::vector<platform::ScriptStep> steps = platform::parse_key_script(script);
    keys.insert(keys.end(), steps.begin(), steps.end());
  } catch (const platform::KeyScriptError& e) {
    throw OptionsError(source + ": " + e.what());
  }
}

// A value that must be one of the words "a|b|c".
void check_word(const std::string& option, const std::string& value, std::string_view words) {
  std::vector<std::string_view> choices;
  // For "a|b" start is 0, then 2, then 4, which is past the size of 3 and ends the loop. The <=
  // lets a list that ends in "|" give an empty last choice.
  for (std::size_t start = 0; start <= words.size();) {
    // Without a further "|" find gives npos; min turns it into the size. Left as npos, end + 1
    // would wrap to 0 and the loop would never end.
    const std::size_t end = std::min(words.find('|', start), words.size());
    choices.push_back(words.substr(start, end - start));
    start = end + 1;
  }
  if (std::find(choices.begin(), choices.end(), value) != choices.end()) return;
  // Joined for the message as "a, b or c".
  std::string list;
  for (std::size_t i = 0; i < choices.size(); ++i)
    list += std::string(i == 0                    ? ""
                        : i + 1 == choices.size() ? " or "
                                                  : ", ") +
            std::string(choices[i]);
  throw OptionsError(option + " is " + list + ", not '" + value + "'");
}

// The option of a linked front end or session layer with that name, or null.
const FrontendOption* frontend_option(std::string_view name) {
  // Names are compared with their leading dashes, as parse_options passes them. Front ends are
  // searched first, so theirs is found if a session layer declares the same name. The pointer
  // leads into the entry's own list and is good only as long as that list stays in place.
  for (const FrontendEntry& e : registered_frontends())
    for (const FrontendOption& option : e.options)
      if (option.name == name) return &option;
  for (const SessionLayerEntry& e : registered_session_layers())
    for (const FrontendOption& option : e.options)
      if (option.name == name) return &option;
  return nullptr;
}

// "window|terminal|headless", or with a separator of choice.
std::string frontend_names(std::string_view before, std::string_view between) {
  std::string names;
  for (const FrontendEntry& e : registered_frontends()) {
    // An empty result means this is the first name, which gets no separator; `before` goes in
    // front of each name, so "--" and ", " give "--a, --b".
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
  // A text of 20 characters gets 19 spaces, one of 40 gets two and pushes its meaning to the
  // right. The comparison also keeps the unsigned subtraction from going below zero.
  return text + std::string(text.size() + 2 < column ? column - text.size() : 2, ' ') +
         std::string(meaning) + "\n";
}

// The options that only take a file or folder name.
struct PathOption {
  std::string_view name;
  // The member of Options that takes the value; it lets one branch of parse_options serve the
  // whole table.
  std::string Options::*field;
  bool written;  // a file the program writes
};
// A new row is enough for the option to be parsed, but its line in usage_text is written by hand.
constexpr PathOption path_options[] = {
    {"--dump-screen", &Options::dump_screen, true}, {"--data-dir", &Options::data_dir, false},
    {"--record", &Options::record, true},           {"--replay", &Options::replay, false},
    {"--keymap", &Options::keymap, false},
};

// The options that only switch something on.
struct FlagOption {
  std::string_view name;
  bool Options::*field;
};

constexpr FlagOption flag_options[] = {
    {"--sessions", &Options::list_sessions}, {"--save", &Options::save},
    {"--no-save", &Options::no_save},        {"--help", &Options::help},
    {"--version", &Options::version},
};

// A file named on the command line.
struct NamedFile {
  // Kept for the error messages only.
  std::string option;
  std::string path;
  bool written;
};

// No file to be written is a directory, and no two options name one file where the
// program writes it: the one written would replace the other.
void check_named_files(const std::vector<NamedFile>& files) {
  for (const NamedFile& f : files) {
    std::error_code ec;
    // With an error code is_directory answers false for a path that does not exist instead of
    // throwing, so a file yet to be created passes.
    if (f.written && std::filesystem::is_directory(f.path, ec))
      throw OptionsError(f.option + "=" + f.path + " is a directory, not a file");
  }
  for (std::size_t i = 0; i < files.size(); ++i)
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      const NamedFile& a = files[i];
      const NamedFile& b = files[j];
      // Two options that only read may share a file. same_file also compares paths when neither
      // file exists yet, so two outputs about to be created under one name are caught, and it lets
      // a character device such as /dev/null be named twice.
      if ((a.written || b.written) && same_file(a.path, b.path))
        throw OptionsError(a.option + "=" + a.path + " and " + b.option + "=" + b.path +
                           " name the same file");
    }
}

void check_data_dir(const std::string& dir) {
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec))
    throw OptionsError("--data-dir=" + dir + ": there is no such folder");
  if (!std::filesystem::is_directory(dir, ec))
    throw OptionsError("--data-dir=" + dir + " is not a folder");
}

}  // namespace

std::string usage_text() {
  std::string text =
      "Usage: ironpitbrawler [OPTION]... [WORD]    (WORD ZOOM, any case: no title)\n" +
      usage_line("--frontend=" + frontend_names("", "|"), "how to show the game") +
      usage_line(frontend_names("--", ", "), "short forms of the above") +
      "  --computer=1|2|both  the computer plays that player (or both)\n"
      "  --level=1|2|3     the computer's level: easy, normal (default), hard\n"
      "  --keymap=NAME|FILE  pc (default), laptop (player two on the cursor keys),\n"
      "                    positions (W A S D Z by place), or a key map file\n"
      "  --key-repeat=pc|each|host  held keys repeat as on the PC, each alone, as sent\n"
      "  --seed=N          start the random generator at N (0 <= N < 16777216)\n"
      "  --pace=N          match passes per second (default 20, 0 = unpaced)\n"
      "  --keys=SCRIPT, --keys-file=FILE  keys typed first ({enter} {esc} {idle:N}...)\n"
      "  --dump-screen=FILE  the last screen to FILE at the end (a picture if *.png)\n"
      "  --data-dir=DIR    where PITBRAWL.SCN, .FNT and .PAT are looked for\n"
      "  --record=FILE, --replay=FILE  record the session to FILE, or play one back\n"
      "  --continue[=FILE]  go on with the latest saved session (or FILE)\n"
      "  --sessions        list the saved sessions, newest first\n"
      "  --no-save, --save  keep no session this time; keep one also headless\n";
  // Added as they stand, so each entry's usage has to bring its own line ends and columns.
  for (const FrontendEntry& e : registered_frontends()) text += e.usage;
  for (const SessionLayerEntry& e : registered_session_layers()) text += e.usage;
  return text + "  --help, --version\n";
}

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> words;
  std::vector<NamedFile> files;
  std::vector<std::string> given;  // the single-value options seen so far
  bool options_done = false;
  for (const std::string& arg : args) {
    // Only a leading "--" makes an option: "-x" and an empty argument are words, and so is
    // everything after a bare "--".
    if (options_done || arg.rfind("--", 0) != 0) {
      words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    // Split at the first "=", so a value may contain more of them: "--keys=a=b" has the value
    // "a=b".
    const auto eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    // Kept apart from the value, since "--continue" and "--continue=" both leave that empty.
    const bool has_value = eq != std::string::npos;
    const std::string value = has_value ? arg.substr(eq + 1) : std::string{};
    // An empty value passes here; need_name is the stricter test.
    auto need_value = [&] {
      if (!has_value) throw OptionsError(name + " needs a value: " + name + "=...");
    };
    // A flag given a value is refused rather than the value ignored.
    auto no_value = [&] {
      if (has_value) throw OptionsError(name + " takes no value");
    };
    // An option that holds one value is refused the second time rather than one of
    // the two values silently dropped. (Of the front-end flags the last one named wins.)
    auto once = [&] {
      if (std::find(given.begin(), given.end(), name) != given.end())
        throw OptionsError(name + " is given twice");
      given.push_back(name);
    };
    auto need_name = [&](std::string_view kind) {
      need_value();
      if (value.empty()) throw OptionsError(name + " needs a " + std::string(kind) + " name");
    };
    const auto path_option = std::find_if(std::begin(path_options), std::end(path_options),
                                          [&](const PathOption& p) { return p.name == name; });
    if (path_option != std::end(path_options)) {
      need_name(path_option->field == &Options::data_dir ? "folder" : "file");
      once();
      o.*(path_option->field) = value;
      // The data folder is no file that could clash with another; check_data_dir looks at it after
      // the loop.
      if (path_option->field != &Options::data_dir)
        files.push_back({name, value, path_option->written});
    } else if (name == "--continue") {
      if (has_value && value.empty()) throw OptionsError("--continue=FILE needs a file name");
      o.resume = true;
      // Empty when no file was given, which main takes as the latest session. That is why
      // "--continue=" with nothing after it is refused above.
      o.resume_file = value;
    } else if (const auto flag = std::find_if(std::begin(flag_options), std::end(flag_options),
                                              [&](const FlagOption& f) { return f.name == name; });
               flag != std::end(flag_options)) {
      no_value();
      o.*(flag->field) = true;
    } else if (find_frontend(std::string_view(name).substr(2))) {
      no_value();
      o.frontend = name.substr(2);  // --window and the like
    } else if (name == "--frontend") {
      need_value();
      once();
      if (!find_frontend(value))
        throw OptionsError("--frontend is " + frontend_names("", " or ") + " in this build, not '" +
                           value + "'");
      // The short forms set the same field, so between --frontend and a short form the later one
      // holds; `once` counts only --frontend itself.
      o.frontend = value;
    } else if (name == "--seed") {
      need_value();
      once();
      // The upper bound is itself allowed, hence the - 1. The range check makes the cast lossless.
      o.seed =
          static_cast<std::uint32_t>(parse_integer(name, value, 0, platform::seed_modulus - 1));
    } else if (name == "--pace") {
      need_value();
      once();
      o.pace = static_cast<int>(parse_integer(name, value, 0, 100000));
    } else if (name == "--keys") {
      need_value();
      // No `once` here: several --keys and --keys-file options add up, typed in the order given.
      append_script(o.keys, value, name);
    } else if (name == "--keys-file") {
      need_name("file");
      try {
        append_script(o.keys, read_named_file(value, "the key file", max_key_file_size),
                      "the key file " + value);
      } catch (const NamedFileError& e) {
        throw OptionsError(e.what());
      }
      // Listed as read, so that --record or --dump-screen cannot name the same file.
      files.push_back({name, value, false});
    } else if (name == "--computer") {
      need_value();
      once();
      if (value == "1" || value == "2")
        o.computer = value[0] - '0';
      else if (value == "both")
        o.computer = 3;
      else
        throw OptionsError("--computer is 1, 2 or both, not '" + value + "'");
    } else if (name == "--level") {
      need_value();
      once();
      o.level = static_cast<int>(parse_integer(name, value, 1, 3));
    } else if (name == "--key-repeat") {
      need_value();
      once();
      const auto mode = host::keyboard::repeat_mode_named(value);
      if (!mode) throw OptionsError("--key-repeat is pc, each or host, not '" + value + "'");
      o.key_repeat = *mode;
    } else if (const FrontendOption* option = frontend_option(name)) {
      // The value is only checked here: against the words if there are any, else as a number
      // unless it is free text. An optional value that is left out skips these checks and does not
      // count as given.
      if (option->takes_value) {
        if (!option->value_optional) need_value();
        if (has_value) once();
        if (has_value && !option->words.empty())
          check_word(name, value, option->words);
        else if (has_value && !option->text)
          parse_integer(name, value, option->min, option->max);
      } else {
        no_value();
      }
      // Passed on whole, name and value together and in the order given, so whoever uses it has to
      // split it again.
      o.frontend_args.push_back(arg);
    } else {
      throw OptionsError("unknown option " + name + " (see --help)");
    }
  }
  if (!o.data_dir.empty()) check_data_dir(o.data_dir);
  check_named_files(files);
  // Refused before the game starts, since the picture is written only after it has ended.
  if (is_png_name(o.dump_screen) && !can_write_png())
    throw OptionsError(
        "this build cannot write PNG pictures (it was built without libpng): "
        "--dump-screen=" +
        o.dump_screen);
  // One space between words, whatever stood between them on the command line; spaces inside a
  // quoted argument stay.
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) o.command_line += ' ';
    o.command_line += words[i];
  }
  if (!o.keymap.empty()) {
    try {
      // Done after the loop because the search needs the final data folder, and --data-dir may
      // follow --keymap.
      o.key_map = host::keyboard::load_key_map(o.keymap, data_search_dirs(o.data_dir));
    } catch (const host::keyboard::KeyMapError& e) {
      throw OptionsError(e.what());
    }
  }
  if (o.save && o.no_save) throw OptionsError("--save and --no-save say opposite things; give one");
  // o.seed is tested for being set, not for its value, so --seed=0 is refused too. --keys stays
  // allowed: main puts the session's keys in front of them.
  if (o.resume && (!o.replay.empty() || !o.record.empty() || o.seed || !words.empty()))
    throw OptionsError(
        "--continue takes the seed, the command line and the recording from the "
        "session; give no --replay, --record, --seed or words with it");
  if (!o.replay.empty()) {
    // Has to come before the recording is read, as that fills the same seed field and the two
    // could no longer be told apart.
    if (o.seed || !words.empty())
      throw OptionsError(
          "--replay takes the seed and the command line from the recording; "
          "give neither --seed nor words with it");
    try {
      Recording r = read_recording(o.replay);
      o.seed = r.seed;
      o.command_line = std::move(r.command_line);
      // The recording's keys go first and those from --keys and --keys-file after them, so the
      // user's keys go on where the recording ends.
      std::vector<platform::ScriptStep> keys;
      append_script(keys, r.keys, o.replay);
      keys.insert(keys.end(), o.keys.begin(), o.keys.end());
      o.keys = std::move(keys);
      o.replay_checks = std::move(r.checks);
    } catch (const RecordingError& e) {
      throw OptionsError(e.what());
    }
  }
  // Counted last, when the keys of a replay have joined the user's, so the limit holds for their
  // sum and not for each script alone.
  if (platform::idle_polls(o.keys) > platform::max_script_idle)
    throw OptionsError("the key scripts ask for more than " +
                       std::to_string(platform::max_script_idle) + " idle polls in all");
  return o;
}

}  // namespace host
