/*
 * Turns the program's arguments and settings into one Options, in two passes. parse_command_line
 * walks the merged arguments, finds each option in the tables here or in the registries, and lets
 * its entry fill in a CommandLine; it also lists the files named, without opening them.
 * read_named_files then checks that list and reads the key scripts, the key map and the recording
 * to replay. Mistakes found in either pass leave as OptionsError. The help text is built from the
 * same tables, so an option added there is both parsed and listed.
 */
#include "host/command_line/command_line.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include "host/options/comfort_names.hpp"
#include "host/pictures/screen_dump.hpp"
#include "host/pictures/screen_image.hpp"
#include "host/registry/frontend_registry.hpp"
#include "host/registry/program_registry.hpp"
#include "host/registry/session_layer.hpp"
#include "host/sessions/recording.hpp"
#include "host/system/data_dirs.hpp"
#include "host/system/named_files.hpp"
#include "platform/machine.hpp"

namespace host {
namespace {

// The largest key file read: as large as a recording may be.
constexpr std::size_t max_key_file_size = std::size_t{16} << 20;

// A script's steps; `source` names it in an error.
std::vector<platform::ScriptStep> parse_script(std::string_view script, const std::string& source) {
  try {
    return platform::parse_key_script(script);
  } catch (const platform::KeyScriptError& e) {
    throw OptionsError(source + ": " + e.what());
  }
}

// "window|terminal|headless", or with a separator of choice.
std::string frontend_names(std::string_view before, std::string_view between) {
  // The separator goes in front of each name but the first, so nothing trails the last one.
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
  // A text of up to 37 characters is padded to column 39; a longer one gets two spaces and pushes
  // its meaning right. "  --frontend=window|terminal" has 28 characters and gets 11 spaces.
  return text + std::string(text.size() + 2 < column ? column - text.size() : 2, ' ') +
         std::string(meaning) + "\n";
}

// One of the program's own options: its entry, and what it fills in.
struct ProgramOption {
  OptionSpec spec;
  // A plain function pointer, so the lambdas in the tables can capture nothing. It runs after
  // read_option has accepted the value, and throws OptionsError itself for what the spec cannot
  // express.
  void (*fill)(CommandLine& c, const OptionValue& v);
};

// The program's options in the order of --help; the front ends' come after these and
// before closing_options.
const ProgramOption program_options[] = {
    // Its lines of --help name the front ends linked in: usage_text writes them.
    {{.name = "--frontend", .kind = OptionKind::text},
     [](CommandLine& c, const OptionValue& v) {
       // The names depend on the front ends linked in, so they are checked here against the
       // registry and not by a fixed word list in the spec.
       if (!find_frontend(v.text))
         throw OptionsError("--frontend is " + frontend_names("", " or ") +
                            " in this build, not '" + v.text + "'");
       c.options.frontend = v.text;
     }},
    {{.name = "--computer",
      .kind = OptionKind::choice,
      .words = "1|2|both",
      .help = "--computer=1|2|both, --level=1|2|3  computer players; easy, normal (2), hard"},
     [](CommandLine& c, const OptionValue& v) {
       // The numbers follow the order of the words: 0 makes player one alone a computer, 1 player
       // two alone, and 2 both. Reordering the words would change who plays.
       c.options.computer = {.player_one = v.number != 1, .player_two = v.number != 0};
     }},
    {{.name = "--level", .kind = OptionKind::number, .min = 1, .max = 3},
     [](CommandLine& c, const OptionValue& v) { c.options.level = static_cast<int>(v.number); }},
    // Told at the head of --help, with what it mends (usage_text).
    {{.name = "--comforts", .kind = OptionKind::text, .value_optional = true},
     [](CommandLine& c, const OptionValue& v) {
       std::string error;
       // A bare --comforts means all of them; with a value, the list is parsed and its error text
       // goes into the exception.
       const std::optional<platform::Comforts> comforts =
           v.given_value ? parse_comfort_list(v.text, true, error) : platform::all_comforts;
       if (!comforts) throw OptionsError("--comforts: " + error);
       c.options.comforts = *comforts;
       // Kept apart from the value because check_together refuses the option beside --replay and
       // --continue, whatever it was set to.
       c.options.comforts_given = true;
     }},
    {{.name = "--keymap",
      .kind = OptionKind::file,
      .help = "--keymap=NAME|FILE  pc (default), laptop (player two on the cursor keys),\n"
              "positions (W A S D Z by place), or a key map file"},
     [](CommandLine& c, const OptionValue& v) {
       c.options.keymap = v.text;
       // False marks a file that is read. It is listed so that check_named_files can stop --record
       // or --dump-screen from writing over it.
       c.files.push_back({"--keymap", v.text, false});
     }},
    {{.name = "--key-repeat",
      .kind = OptionKind::choice,
      .words = "pc|each|host",
      .help = "--key-repeat=pc|each|host  held keys repeat as on the PC, each alone, as sent"},
     [](CommandLine& c, const OptionValue& v) {
       // The dereference relies on repeat_mode_named knowing each word of the list above; a word
       // added here must be known there too.
       c.options.key_repeat = *host::keyboard::repeat_mode_named(v.text);
     }},
    {{.name = "--seed",
      .kind = OptionKind::number,
      .min = 0,
      .max = platform::seed_modulus - 1,
      .help = "--seed=N, --pace=N  generator start (< 16777216); match passes a second (20)"},
     [](CommandLine& c, const OptionValue& v) {
       // The cast loses nothing: the spec's range ends at 16777215, well inside 32 bits.
       c.options.seed = static_cast<std::uint32_t>(v.number);
     }},
    {{.name = "--pace", .kind = OptionKind::number, .min = 0, .max = 100000},
     [](CommandLine& c, const OptionValue& v) { c.options.pace = static_cast<int>(v.number); }},
    {{.name = "--keys",
      .kind = OptionKind::text,
      .repeated = true,
      .help = "--keys=SCRIPT, --keys-file=FILE  keys typed first ({enter} {esc} {idle:N}...)"},
     [](CommandLine& c, const OptionValue& v) {
       // Parsed at once, as no file is needed, so a bad script is reported in the first pass.
       c.keys.push_back({parse_script(v.text, "--keys"), ""});
     }},
    {{.name = "--keys-file", .kind = OptionKind::file, .repeated = true},
     [](CommandLine& c, const OptionValue& v) {
       // Only the path is stored, with no steps yet. The entry holds the option's place among the
       // --keys scripts until read_named_files fills it in.
       c.keys.push_back({{}, v.text});
       c.files.push_back({"--keys-file", v.text, false});
     }},
    {{.name = "--dump-screen",
      .kind = OptionKind::file,
      .help = "--dump-screen=FILE  the last screen to FILE at the end (a picture if *.png)"},
     [](CommandLine& c, const OptionValue& v) {
       c.options.dump_screen = v.text;
       c.files.push_back({"--dump-screen", v.text, true});
     }},
    {{.name = "--data-dir",
      .kind = OptionKind::folder,
      .help = "--data-dir=DIR    where PITBRAWL.SCN, .FNT and .PAT are looked for"},
     [](CommandLine& c, const OptionValue& v) { c.options.data_dir = v.text; }},
    {{.name = "--record",
      .kind = OptionKind::file,
      .help = "--record=FILE, --replay=FILE  record the session to FILE, or play one back"},
     [](CommandLine& c, const OptionValue& v) {
       c.options.record = v.text;
       c.files.push_back({"--record", v.text, true});
     }},
    {{.name = "--replay", .kind = OptionKind::file},
     [](CommandLine& c, const OptionValue& v) {
       c.options.replay = v.text;
       c.files.push_back({"--replay", v.text, false});
     }},
    {{.name = "--continue",
      .kind = OptionKind::file,
      .value_optional = true,
      .repeated = true,
      .help = "--continue[=FILE]  go on with the latest saved session (or FILE)"},
     [](CommandLine& c, const OptionValue& v) {
       // The option may be repeated, and each one replaces the file of the one before. An empty
       // file stands for the latest session, and then there is no path to put on the list of
       // files.
       c.options.resume = true;
       c.options.resume_file = v.text;
       if (!v.text.empty()) c.files.push_back({"--continue", v.text, false});
     }},
    {{.name = "--sessions",
      .help = "--sessions, --no-save, --save  list sessions; keep none; keep one headless"},
     [](CommandLine& c, const OptionValue&) { c.options.list_sessions = true; }},
    {{.name = "--no-save"}, [](CommandLine& c, const OptionValue&) { c.options.no_save = true; }},
    {{.name = "--save"}, [](CommandLine& c, const OptionValue&) { c.options.save = true; }},
    // Read by read_settings before the rest; here for --help and the checks.
    {{.name = "--settings",
      .kind = OptionKind::file,
      .help = "--settings=FILE, --no-settings  settings from FILE, or none (man page: FILES)"},
     [](CommandLine& c, const OptionValue& v) {
       // Sets no option, since the file has been read by now. It is listed so that no file the
       // program writes can replace it.
       c.files.push_back({"--settings", v.text, false});
     }},
    {{.name = "--no-settings"}, [](CommandLine&, const OptionValue&) {}},
};

// The last lines of --help.
const ProgramOption closing_options[] = {
    {{.name = "--help", .help = "--help, --version"},
     [](CommandLine& c, const OptionValue&) { c.options.help = true; }},
    {{.name = "--version"}, [](CommandLine& c, const OptionValue&) { c.options.version = true; }},
};

// Searches both tables for the exact name, dashes included. The pointer leads into a static table,
// so it stays good for the whole run.
const ProgramOption* program_option(std::string_view name) {
  for (const std::span<const ProgramOption> table :
       {std::span<const ProgramOption>(program_options),
        std::span<const ProgramOption>(closing_options)})
    for (const ProgramOption& option : table)
      if (option.spec.name == name) return &option;
  return nullptr;
}

// The option of a linked front end, session layer or program with that name, or null.
const OptionSpec* frontend_option(std::string_view name) {
  // The registries are searched in a fixed order, and the first match wins: should a front end and
  // a program use the same name, the front end's spec is the one found.
  for (const FrontendEntry& e : registered_frontends())
    for (const OptionSpec& option : e.options)
      if (option.name == name) return &option;
  for (const SessionLayerEntry& e : registered_session_layers())
    for (const OptionSpec& option : e.options)
      if (option.name == name) return &option;
  for (const ProgramEntry& e : registered_programs())
    for (const OptionSpec& option : e.options)
      if (option.name == name) return &option;
  return nullptr;
}

// The rules across options.
void check_together(const CommandLine& c) {
  // Works on the finished CommandLine, so it must run after the last argument is taken in and
  // c.words is set.
  const Options& o = c.options;
  if (o.save && o.no_save) throw OptionsError("--save and --no-save say opposite things; give one");
  // Tested before the --replay rule, so --continue with --replay gets this message. A replay may
  // be recorded again: --replay with --record passes both rules.
  if (o.resume && (!o.replay.empty() || !o.record.empty() || o.seed || o.comforts_given || c.words))
    throw OptionsError(
        "--continue takes the seed, the command line, the comforts and the recording from "
        "the session; give no --replay, --record, --seed, --comforts or words with it");
  if (!o.replay.empty() && (o.seed || o.comforts_given || c.words))
    throw OptionsError(
        "--replay takes the seed, the command line and the comforts from the recording; "
        "give no --seed, --comforts or words with it");
  // Session layers and programs may bring a rule of their own over the registered options; a null
  // check means there is none.
  for (const SessionLayerEntry& e : registered_session_layers())
    if (e.check != nullptr) e.check(o.frontend_options);
  for (const ProgramEntry& e : registered_programs())
    if (e.check != nullptr) e.check(o.frontend_options);
}

// No file to be written is a directory, and no two options name one file where the
// program writes it: the one written would replace the other.
void check_named_files(const std::vector<NamedFile>& files) {
  for (const NamedFile& f : files) {
    std::error_code ec;
    // A path that does not exist yet is no directory, so a new file passes. The error code keeps a
    // failed lookup from throwing.
    if (f.written && std::filesystem::is_directory(f.path, ec))
      throw OptionsError(f.option + "=" + f.path + " is a directory, not a file");
  }
  // Looks at each pair once. Two options may read the same file, so --keys-file=a given twice is
  // fine, while --record=a with --replay=a is refused.
  for (std::size_t i = 0; i < files.size(); ++i)
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      const NamedFile& a = files[i];
      const NamedFile& b = files[j];
      if ((a.written || b.written) && same_file(a.path, b.path))
        throw OptionsError(a.option + "=" + a.path + " and " + b.option + "=" + b.path +
                           " name the same file");
    }
}

// With an error code exists() returns false when the lookup fails, so a folder that cannot be
// examined is also reported as not there.
void check_data_dir(const std::string& dir) {
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec))
    throw OptionsError("--data-dir=" + dir + ": there is no such folder");
  if (!std::filesystem::is_directory(dir, ec))
    throw OptionsError("--data-dir=" + dir + " is not a folder");
}

// A session file named that is not there is a mistake of the command line; one that
// cannot be read otherwise is left to the session.
void check_resume_file(const std::string& path) {
  // An empty path asks for the latest session, which is not looked for here.
  if (path.empty()) return;
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file is accepted. What the file holds is
  // not looked at here.
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode))
      throw OptionsError("cannot continue " + path + ": it is " +
                         std::string(file_kind(st.st_mode)) + ", not a regular file");
    return;
  }
  try {
    // Reached only when stat failed. The text is thrown away; the call is made for the exception
    // it raises.
    read_recording_text(path);  // for its own words of what is wrong
  } catch (const RecordingError& e) {
    throw OptionsError("cannot continue " + path + ": " + e.what());
  }
}

// Whether this build takes the option (the window's are not in every build).
bool linked_option(std::string_view name) {
  // Handed to with_settings, which drops a setting whose option this build lacks. One settings
  // file can thus serve builds with different front ends.
  return program_option(name) != nullptr || frontend_option(name) != nullptr;
}

}  // namespace

std::string usage_text(const OptionValues* given, bool everything) {
  // The game is the old program's, rough edges and all, unless a player asks: the
  // first thing a player reads says so.
  std::string text =
      "Usage: ironpitbrawler [OPTION]... [WORD]    (WORD ZOOM, any case: no title)\n"
      "The game is the old one, rough edges included; --comforts[=LIST] mends them:\n"
      "  all, or LIST of players-on-top, match-end, any-case, arrows, shop-feedback\n";
  // An option with empty help gets no line of its own: --level, for example, is described in the
  // line of --computer. --frontend has none either, but gets two lines made from the registry.
  for (const ProgramOption& option : program_options) {
    if (option.spec.name == "--frontend")
      text += usage_line("--frontend=" + frontend_names("", "|"), "how to show the game") +
              usage_line(frontend_names("--", ", "), "short forms of the above");
    else if (!option.spec.help.empty())
      text += help_lines(option.spec);
  }
  for (const FrontendEntry& e : registered_frontends())
    for (const OptionSpec& option : e.options)
      if (!option.help.empty()) text += help_lines(option);
  for (const SessionLayerEntry& e : registered_session_layers())
    for (const OptionSpec& option : e.options)
      if (!option.help.empty()) text += help_lines(option);
  // A program's many limits only when asked for with its option.
  for (const ProgramEntry& e : registered_programs()) {
    // A program's first option opens up the rest: its others are shown when that one was given
    // beside --help, or when everything is asked for. The test for an empty list guards
    // options[0].
    const bool all =
        everything || (given != nullptr && !e.options.empty() && given->given(e.options[0].name));
    // Without `all` the loop ends after the first option.
    for (std::size_t i = 0; i < e.options.size() && (all || i == 0); ++i)
      if (!e.options[i].help.empty()) text += help_lines(e.options[i]);
  }
  for (const ProgramOption& option : closing_options)
    if (!option.spec.help.empty()) text += help_lines(option.spec);
  return text;
}

// Lists every table entry, with or without help text, in the order usage_text prints them. A table
// added to one of the two functions belongs in the other as well.
std::vector<std::string_view> option_names() {
  std::vector<std::string_view> names;
  for (const ProgramOption& option : program_options) names.push_back(option.spec.name);
  for (const FrontendEntry& e : registered_frontends())
    for (const OptionSpec& option : e.options) names.push_back(option.name);
  for (const SessionLayerEntry& e : registered_session_layers())
    for (const OptionSpec& option : e.options) names.push_back(option.name);
  for (const ProgramEntry& e : registered_programs())
    for (const OptionSpec& option : e.options) names.push_back(option.name);
  for (const ProgramOption& option : closing_options) names.push_back(option.spec.name);
  return names;
}

CommandLine parse_command_line(const std::vector<std::string>& args,
                               const std::vector<Setting>& settings) {
  CommandLine c;
  Options& o = c.options;
  std::vector<std::string> words;
  // Only names that came with a value are entered, so a bare flag such as --save does not make a
  // second one count as repeated.
  std::vector<std::string> given;  // the options given a value so far
  bool options_done = false;
  // The settings come first in this list, each with its source; the user's own arguments follow
  // with an empty source.
  for (const Argument& argument : with_settings(args, settings, linked_option)) {
    const std::string& arg = argument.text;
    // Words are what lacks the two dashes, "-x" among them, and everything after "--". As
    // options_done is tested first, a second "--" is a word too.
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
    // Tells "--continue=" from "--continue": both have an empty value, but only the first was
    // given one, and read_option is told which.
    const bool has_value = eq != std::string::npos;
    const std::string_view value =
        has_value ? std::string_view(arg).substr(eq + 1) : std::string_view{};
    // A setting does not make the command line's option count as a second one, because
    // with_settings has already dropped settings given there.
    const bool twice = std::find(given.begin(), given.end(), name) != given.end();
    if (has_value) given.push_back(name);
    // A setting's errors are prefixed with its place in the file. No branch for unknown names is
    // needed, as with_settings passed on only options that are linked in.
    if (!argument.source.empty()) {
      try {
        if (const ProgramOption* option = program_option(name)) {
          option->fill(c, read_option(option->spec, value, has_value, twice));
          // The key map is loaded in the second pass, when the argument is gone, so its place is
          // kept for that error message.
          if (name == "--keymap") c.keymap_source = argument.source;
        } else if (const OptionSpec* spec = frontend_option(name)) {
          o.frontend_options.set(name, read_option(*spec, value, has_value, twice));
        }
      } catch (const OptionsError& e) {
        throw OptionsError(argument.source + ": " + e.what());
      }
      continue;
    }
    if (const ProgramOption* option = program_option(name)) {
      option->fill(c, read_option(option->spec, value, has_value, twice));
      // Set only for the user's own arguments; a computer or level from the settings leaves it
      // false.
      if (name == "--computer" || name == "--level") o.computer_given = true;
    } else if (find_frontend(std::string_view(name).substr(2))) {
      // --window and the like; of these, the last one named wins.
      if (has_value) throw OptionsError(name + " takes no value");
      // The name without its dashes. This overwrites an earlier --frontend, just as a later
      // --frontend overwrites this.
      o.frontend = name.substr(2);
    } else if (const OptionSpec* spec = frontend_option(name)) {
      o.frontend_options.set(name, read_option(*spec, value, has_value, twice));
    } else {
      throw OptionsError("unknown option " + name + " (see --help)");
    }
  }
  // Must be set before check_together, which refuses words beside --replay and --continue.
  c.words = !words.empty();
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The words are joined by single spaces, so how they were split is lost: "a b" as one argument
    // and a, b as two give the same line.
    if (i > 0) o.command_line += ' ';
    o.command_line += words[i];
  }
  check_together(c);
  return c;
}

Options read_named_files(CommandLine c, std::vector<LineCheck>* replay_checks) {
  // Only the options are moved out; c.files, c.keys and c.keymap_source are still used below.
  Options o = std::move(c.options);
  if (!o.data_dir.empty()) check_data_dir(o.data_dir);
  // Runs before any of the files is read, so a clash between names is reported first.
  check_named_files(c.files);
  // Asked now, because the picture is written only at the end, when the session would already have
  // been played.
  if (is_png_name(o.dump_screen) && !can_write_png())
    throw OptionsError(
        "this build cannot write PNG pictures (it was built without libpng): "
        "--dump-screen=" +
        o.dump_screen);
  if (o.resume) check_resume_file(o.resume_file);
  for (CommandLine::Keys& keys : c.keys) {
    if (!keys.file.empty()) {
      try {
        // A mistake in the script leaves parse_script as an OptionsError naming the file; only
        // failures to read it are caught below.
        keys.steps =
            parse_script(read_named_file(keys.file, "the key file", max_key_file_size, true),
                         "the key file " + keys.file);
      } catch (const NamedFileError& e) {
        throw OptionsError(e.what());
      }
    }
    // Appended in the order given: --keys=A --keys-file=F --keys=B types A, then the steps of F,
    // then B.
    o.keys.insert(o.keys.end(), keys.steps.begin(), keys.steps.end());
  }
  if (!o.keymap.empty()) {
    try {
      // The data folder counts among the places searched, so check_data_dir has to come before
      // this.
      o.key_map = host::keyboard::load_key_map(o.keymap, data_search_dirs(o.data_dir));
    } catch (const host::keyboard::KeyMapError& e) {
      throw OptionsError(c.keymap_source.empty() ? std::string(e.what())
                                                 : c.keymap_source + ": " + e.what());
    }
  }
  if (!o.replay.empty()) {
    try {
      Recording r = read_recording(o.replay);
      // What the recording says replaces the options' values. Its computer players go into fields
      // of their own, leaving o.computer as it was.
      o.seed = r.seed;
      o.command_line = std::move(r.command_line);
      o.comforts = r.comforts;
      o.replayed_computer = {.player_one = r.computer.player_one,
                             .player_two = r.computer.player_two};
      o.replayed_level = r.computer.level;
      std::vector<platform::ScriptStep> keys = std::move(r.steps);
      // The recorded steps are played first and those of --keys after them: a recording of R1 R2
      // with a script K gives R1 R2 K.
      keys.insert(keys.end(), o.keys.begin(), o.keys.end());
      o.keys = std::move(keys);
      if (replay_checks) *replay_checks = std::move(r.checks);
    } catch (const RecordingError& e) {
      throw OptionsError(e.what());
    }
  }
  // Counted over the joined list, so a recording and several scripts that each keep within the
  // limit can exceed it together. Exactly the limit is allowed.
  if (platform::idle_polls(o.keys) > platform::max_script_idle)
    throw OptionsError("the key scripts ask for more than " +
                       std::to_string(platform::max_script_idle) + " idle polls in all");
  return o;
}

// The settings must be read first: parse_command_line merges them with the arguments, and which
// file to read is itself said in the arguments.
Options parse_options(const std::vector<std::string>& args, std::vector<LineCheck>* replay_checks) {
  return read_named_files(parse_command_line(args, read_settings(args)), replay_checks);
}

}  // namespace host
