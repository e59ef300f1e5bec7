/*
 * Turns the program's arguments into an Options value in one pass from left to right, throwing
 * OptionsError at the first one it cannot accept. Options that only store a path are found in a
 * table; the others go through a chain of comparisons, with numbers checked against a range and
 * key files read on the spot. Arguments without two leading dashes are gathered as words and
 * joined into the command line after the pass. A replay is read last, once all arguments are
 * known, because it supplies the seed and command line and puts its keys before those given here.
 */
#include "platform/options.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <sstream>
#include <utility>

#include "platform/machine.hpp"
#include "platform/recording.hpp"

namespace platform {
namespace {

// The whole text must be one number within the bounds, both included. from_chars stops at the
// first character it cannot use, so "20x" leaves end short of the text's end and is refused, as
// are "+5", " 5" and a value too large for a long.
long parse_integer(const std::string& option, const std::string& text, long min, long max) {
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < min || value > max)
    throw OptionsError(option + " needs a whole number from " + std::to_string(min) + " to " +
                       std::to_string(max) + ", not '" + text + "'");
  return value;
}

// Binary mode keeps the bytes as they are, so a line end that closes the file is part of the
// result too.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OptionsError("cannot read the key file " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Matches exactly, case included. parse_options uses it both for the short forms, with their
// dashes cut off, and for the value of --frontend.
std::optional<FrontendKind> frontend_kind(std::string_view name) {
  if (name == "window") return FrontendKind::window;
  if (name == "terminal") return FrontendKind::terminal;
  if (name == "headless") return FrontendKind::headless;
  return std::nullopt;
}

// The options that only take a file or folder name.
struct PathOption {
  std::string_view name;
  // The member of Options that receives the value, applied to the instance being filled.
  std::string Options::*field;
};
// A row here is enough for parsing, but usage_text lists the options by hand.
constexpr PathOption path_options[] = {
    {"--dump-screen", &Options::dump_screen},
    {"--data-dir", &Options::data_dir},
    {"--record", &Options::record},
    {"--replay", &Options::replay},
};

}  // namespace

// The ranges and defaults in this text are written out, so a change to a check in parse_options
// has to be repeated here.
std::string usage_text() {
  return "Usage: ironpitbrawler [OPTION]... [WORD]\n"
         "A two-player, one-keyboard arena combat game.\n"
         "\n"
         "  --frontend=window|terminal|headless  how to show the game\n"
         "  --window, --terminal, --headless     short forms of the above\n"
         "  --seed=N          start the random generator at N (0 <= N < 16777216)\n"
         "  --pace=N          match passes per second (default 20, 0 = unpaced)\n"
         "  --keys=SCRIPT     keys typed before your own ({enter}, {esc}, {up}, {idle:N} ...)\n"
         "  --keys-file=FILE  the same, read from a file\n"
         "  --dump-screen=FILE  write the last screen to FILE when the program ends\n"
         "  --data-dir=DIR    where PITBRAWL.SCN, .FNT and .PAT are looked for\n"
         "  --record=FILE     record the session (seed, command line, keys) to FILE\n"
         "  --replay=FILE     play a recording back: its seed, command line and keys\n"
         "  --computer=1|2|both  the computer plays that player (or both)\n"
         "  --level=1|2|3     the computer's level: easy, normal (default), hard\n"
         "  --scale=N         window: N times 640x400 (default: as large as fits)\n"
         "  --aspect          window: stretch to the monitor's 4:3 shape\n"
         "  --fullscreen      window: start in full screen (Alt+Enter toggles, F12 saves a PNG)\n"
         "  --help, --version\n"
         "\n"
         "WORD: ZOOM (any case) skips the title screen.\n";
}

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> words;
  bool options_done = false;
  for (const std::string& arg : args) {
    // Only a leading "--" makes an option: "-x" and a lone "-" are words.
    if (options_done || arg.rfind("--", 0) != 0) {
      words.push_back(arg);
      continue;
    }
    // The bare "--" is dropped itself; after it even "--seed=5" is a word.
    if (arg == "--") {
      options_done = true;
      continue;
    }
    // Splits at the first equals sign only, so "--keys=a=b" has the value "a=b". Without one, eq
    // is npos and substr takes the whole argument as the name.
    const auto eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const bool has_value = eq != std::string::npos;
    const std::string value = has_value ? arg.substr(eq + 1) : std::string{};
    // The equals sign is what counts: "--data-dir=" passes with an empty value.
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
    } else if (name == "--help") {
      no_value();
      o.help = true;
    } else if (name == "--version") {
      no_value();
      // substr(2) cannot go out of range, as the name still holds both dashes: "--=x" gives an
      // empty name here, which is no front end.
      o.version = true;
    } else if (const auto short_form = frontend_kind(std::string_view(name).substr(2))) {
      no_value();
      o.frontend = *short_form;  // --window and the like
    } else if (name == "--frontend") {
      need_value();
      const auto kind = frontend_kind(value);
      if (!kind) throw OptionsError("--frontend is window, terminal or headless, not '" + value + "'");
      o.frontend = *kind;
    } else if (name == "--seed") {
      need_value();
      o.seed = static_cast<std::uint32_t>(parse_integer(name, value, 0, seed_modulus - 1));
    } else if (name == "--pace") {
      need_value();
      o.pace = static_cast<int>(parse_integer(name, value, 0, 100000));
    } else if (name == "--keys") {
      need_value();
      // Appended, so --keys and --keys-file may be repeated and mixed, and their keys follow one
      // another in the order given.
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
    } else if (name == "--scale") {
      need_value();
      // Called for its range check alone; the argument is passed on whole, name and value
      // together.
      parse_integer(name, value, 1, 16);
      o.frontend_args.push_back(arg);
    } else if (name == "--aspect" || name == "--fullscreen") {
      no_value();
      o.frontend_args.push_back(arg);
    } else {
      throw OptionsError("unknown option " + name + " (see --help)");
    }
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) o.command_line += ' ';
    o.command_line += words[i];
  }
  if (!o.replay.empty()) {
    // The test is on words and not on command_line, which a single empty argument would leave
    // empty.
    if (o.seed || !words.empty())
      throw OptionsError("--replay takes the seed and the command line from the recording; "
                         "give neither --seed nor words with it");
    try {
      Recording r = read_recording(o.replay);
      o.seed = r.seed;
      o.command_line = std::move(r.command_line);
      // The recorded keys go first, so keys given beside --replay carry on where the recording
      // ends.
      o.keys = std::move(r.keys) + o.keys;
      o.replay_checks = std::move(r.checks);
    } catch (const RecordingError& e) {
      // Rethrown so that a bad recording reaches the caller as the same type as a bad option.
      throw OptionsError(e.what());
    }
  }
  return o;
}

}  // namespace platform
