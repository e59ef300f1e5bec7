// The settings file: its lines, where it is looked for, and how the command line wins
// over it.
#include "host/command_line/settings_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "host/command_line/command_line.hpp"
#include "support/program_runner.hpp"

namespace fs = std::filesystem;
using host::OptionsError;

namespace {

// A fresh folder of its own for each test that writes files.
struct TempFolder {
  // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and not
  // a literal. It picks a name not yet in use, which lets tests run side by side.
  TempFolder() {
    char pattern[] = "/tmp/ironpit-settings-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  // Runs also when an ASSERT leaves the test early, so the files go with the object.
  ~TempFolder() { fs::remove_all(path); }
  // The name may contain folders, which are made first. Binary mode keeps line ends as given, and
  // the temporary stream is closed at the end of its statement, so the file is complete when its
  // path is returned.
  fs::path write(const std::string& name, const std::string& text) const {
    fs::create_directories((path / name).parent_path());
    std::ofstream(path / name, std::ios::binary) << text;
    return path / name;
  }
  fs::path path;
};

// Turns a refusal into its message and gives an empty string for a call that went through. Other
// exceptions are not caught here and fail the test.
std::string refusal_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const OptionsError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(Settings, LinesAreNamesAndValuesAndMistakesNameTheirFileAndLine) {
  const struct {
    std::string text;
    std::string refusal;  // "": taken
  } cases[] = {
      {"", ""},
      {"# a comment\n\n   \nkeymap = laptop\n  level=3  \r\n", ""},
      {"keymap laptop\n", "s:1: expected NAME = VALUE, not 'keymap laptop'"},
      {"\n\nvolume = 11\n",
       "s:3: there is no setting 'volume' (the settings are frontend, keymap, key-repeat, scale, "
       "scaling, aspect, fullscreen, computer, level, comforts, pace)"},
      {"seed = 4\n", "s:1: there is no setting 'seed'"},
      {"\x1b[31m = 1\n", "s:1: there is no setting '\\x1B[31m'"},
      {"keymap = lap\x07top\n", "s:1: the value of keymap holds control bytes: 'lap\\x07top'"},
      {"level = 1\nlevel = 2\n", "s:2: level is set twice (also at s:1)"},
  };
  for (const auto& c : cases) {
    const std::string got = refusal_of([&] { host::parse_settings(c.text, "s"); });
    // Compares just the start, as long as the expected text. For an accepted text that start is
    // empty and proves nothing, so the next line also demands that got is empty exactly when no
    // refusal was expected.
    EXPECT_EQ(got.substr(0, c.refusal.size()), c.refusal) << c.text;
    EXPECT_EQ(got.empty(), c.refusal.empty()) << got;
  }
  const auto settings = host::parse_settings("# x\nlevel = 3\n", "/a/settings");
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(settings[0].name, "level");
  EXPECT_EQ(settings[0].value, "3");
  EXPECT_EQ(settings[0].source, "/a/settings:2");
}

// Takes settings and arguments together through parse_command_line, as a setting fills the option
// of its name when the arguments do not give it. What is left of the settings also depends on
// whether a session is replayed or continued.
TEST(Settings, TheCommandLineWinsAndFlagsAreOnOrOff) {
  const auto parsed = [](const std::string& text, const std::vector<std::string>& args) {
    return host::parse_command_line(args, host::parse_settings(text, "s")).options;
  };
  // Each setting fills its option.
  host::Options o = parsed(
      "frontend = headless\nkeymap = laptop\nkey-repeat = each\ncomputer = 2\nlevel = 3\n"
      "comforts = on\npace = 5\n",
      {});
  EXPECT_EQ(o.frontend, "headless");
  EXPECT_EQ(o.keymap, "laptop");
  EXPECT_EQ(o.key_repeat, host::keyboard::RepeatMode::each);
  EXPECT_TRUE(o.computer.player_two && !o.computer.player_one);
  EXPECT_EQ(o.level, 3);
  EXPECT_EQ(o.comforts, platform::all_comforts);
  EXPECT_EQ(o.pace, 5);
  // The command line's own win, the short forms of --frontend among them.
  o = parsed("frontend = terminal\nlevel = 3\npace = 5\ncomforts = arrows\n",
             {"--headless", "--level=1", "--pace=0", "--comforts=off"});
  // --headless is short for --frontend=headless, so it has to displace the setting frontend =
  // terminal instead of clashing with it.
  EXPECT_EQ(o.frontend, "headless");
  EXPECT_EQ(o.level, 1);
  EXPECT_EQ(o.pace, 0);
  EXPECT_FALSE(o.comforts.any());
  // A replay or a resumed session brings its own comforts; a replay plays no computer.
  o = parsed("comforts = on\ncomputer = both\n", {"--replay=r.rec"});
  EXPECT_FALSE(o.comforts.any());
  EXPECT_FALSE(o.computer.any());
  // Unlike a replay, a continued session keeps the computer of the settings and drops just their
  // comforts.
  o = parsed("comforts = on\ncomputer = both\n", {"--continue"});
  EXPECT_FALSE(o.comforts.any());
  EXPECT_TRUE(o.computer.player_one && o.computer.player_two);
  // The options of front ends this build lacks are no mistake (this one has no window).
  EXPECT_NO_THROW(parsed("scale = 2\nfullscreen = on\n", {}));

  // Mistakes in a value name the setting's line.
  const struct {
    std::string text;
    std::vector<std::string> args;
    // An overridden setting is dropped before its value is looked at: level = 4 passes when
    // --level=2 is given. With --replay, comforts from the settings are dropped without complaint,
    // but --comforts among the arguments is refused. The value of an option that this build lacks
    // is not examined, as aspect = maybe shows.
    std::string refusal;
  } cases[] = {
      {"level = 4\n", {}, "s:1: --level needs a whole number from 1 to 3, not '4'"},
      {"\ncomputer = 3\n", {}, "s:2: --computer is 1, 2 or both, not '3'"},
      {"comforts = arrows,sugar\n", {}, "s:1: --comforts: there is no comfort 'sugar'"},
      {"frontend = paper\n", {}, "s:1: --frontend is "},
      {"keymap = \n", {}, "s:1: --keymap needs a file name"},
      {"level = 4\n", {"--level=2"}, ""},
      {"comforts = on\n", {"--replay=r.rec"}, ""},
      {"comforts = on\n", {"--replay=r.rec", "--comforts"}, "--replay takes the seed"},
      {"aspect = maybe\n", {}, ""},  // not in this build
  };
  for (const auto& c : cases) {
    const std::string got = refusal_of([&] { parsed(c.text, c.args); });
    EXPECT_EQ(got.substr(0, c.refusal.size()), c.refusal) << c.text;
    EXPECT_EQ(got.empty(), c.refusal.empty()) << got;
  }
}

TEST(Settings, FlagsOnTheCommandLineTakeOnAndOff) {
  // The options of a linked-in front end are reached through with_settings; a fake
  // table stands for the window's.
  const auto linked = [](std::string_view name) { return name == "--fullscreen"; };
  // Joins the resulting arguments into one string. Those that came from a setting carry its source
  // after an @; those of the command line have an empty source and stand alone.
  const auto texts = [&](const std::string& text, const std::vector<std::string>& args) {
    std::string out;
    for (const host::Argument& a :
         host::with_settings(args, host::parse_settings(text, "s"), linked))
      out += a.text + (a.source.empty() ? "" : "@" + a.source) + " ";
    return out;
  };
  // A flag that is on becomes the bare option, and one that is off becomes no argument at all, so
  // the front end's own parser gets a plain flag.
  EXPECT_EQ(texts("fullscreen = on\n", {}), "--fullscreen@s:1 ");
  EXPECT_EQ(texts("fullscreen = off\n", {}), "");
  // The command line decides in both directions: its off removes the setting's on, and its on, in
  // the next line, stands without a source because it is not the setting's.
  EXPECT_EQ(texts("fullscreen = on\n", {"--fullscreen=off"}), "");
  EXPECT_EQ(texts("fullscreen = off\n", {"--fullscreen=on"}), "--fullscreen ");
  EXPECT_EQ(texts("", {"--", "--fullscreen=off"}), "-- --fullscreen=off ") << "words stay words";
  EXPECT_EQ(refusal_of([&] { texts("fullscreen = yes\n", {}); }),
            "s:1: fullscreen is on or off, not 'yes'");
  EXPECT_EQ(refusal_of([&] { texts("", {"--fullscreen=1"}); }),
            "--fullscreen is on or off, not '1'");
}

TEST(Settings, TheFileIsARegularOneOfBoundedSize) {
  TempFolder t;
  const std::string folder = t.path.string();
  const std::string fifo = (t.path / "fifo").string();
  // Nothing writes to this FIFO, so a plain blocking open for reading would wait forever; the
  // refusal has to come from the type of the file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // One byte over the limit, the smallest size to be refused. Its content is a single comment
  // line, so the size alone is at fault.
  const std::string large =
      t.write("large", std::string(host::max_settings_size + 1, '#')).string();
  const std::string missing = (t.path / "missing").string();
  // The second argument allows the file to be missing, as the last line of the test shows. It
  // excuses nothing else: a folder, a FIFO and a file that is too large are refused all the same.
  EXPECT_EQ(refusal_of([&] { host::read_settings_file(folder, true); }),
            "the settings file " + folder + " is not a regular file but a folder");
  EXPECT_EQ(refusal_of([&] { host::read_settings_file(fifo, true); }),
            "the settings file " + fifo + " is not a regular file but a FIFO");
  EXPECT_EQ(refusal_of([&] { host::read_settings_file(large, true); }),
            "the settings file " + large + " is too large (over 64 KiB)");
  EXPECT_EQ(refusal_of([&] { host::read_settings_file(missing, false); }).rfind("cannot read", 0),
            0u);
  EXPECT_TRUE(host::read_settings_file(missing, true).empty());
}

TEST(Settings, WhereTheFileIsLookedFor) {
  const struct {
    const char* config;
    const char* home;
    // Without an absolute path in either variable there is no default file. That is no error here,
    // whereas the sessions folder throws in the same case.
    std::optional<std::string> path;
  } cases[] = {
      {"/c", "/h", "/c/ironpitbrawler/settings"},
      {nullptr, "/h", "/h/.config/ironpitbrawler/settings"},
      {"", "/h", "/h/.config/ironpitbrawler/settings"},
      {"relative", "/h", "/h/.config/ironpitbrawler/settings"},
      {nullptr, "relative", std::nullopt},
      {nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host::default_settings_path(c.config, c.home), c.path)
        << (c.config ? c.config : "(unset)") << " " << (c.home ? c.home : "(unset)");

  // Which file a command line reads: the default one, another, or none.
  TempFolder t;
  // One setting in the default file and two in the other, so the number of settings read tells
  // which file it was.
  t.write("ironpitbrawler/settings", "level = 3\n");
  const fs::path other = t.write("other", "level = 1\npace = 4\n");
  // The value is copied because the text behind getenv's pointer may not outlive the setenv below.
  // Afterwards the pointer only tells unset from empty, so that the variable can be put back as it
  // was.
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string before = saved != nullptr ? saved : "";
  ::setenv("XDG_CONFIG_HOME", t.path.c_str(), 1);
  EXPECT_EQ(host::read_settings({}).size(), 1u);
  EXPECT_EQ(host::read_settings({"--window"}).size(), 1u);
  EXPECT_EQ(host::read_settings({"--settings=" + other.string()}).size(), 2u);
  // --headless alone reads no settings, as the list below shows, but a file named on the command
  // line is read even then.
  EXPECT_EQ(host::read_settings({"--headless", "--settings=" + other.string()}).size(), 2u);
  for (const std::vector<std::string>& none : {std::vector<std::string>{"--no-settings"},
                                               {"--headless"},
                                               {"--frontend=headless"},
                                               {"--help"},
                                               {"--version"}})
    EXPECT_TRUE(host::read_settings(none).empty()) << none[0];
  EXPECT_EQ(refusal_of([&] {
              host::read_settings({"--no-settings", "--settings=x"});
            }),
            "--settings and --no-settings say opposite things; give one");
  if (saved != nullptr) {
    ::setenv("XDG_CONFIG_HOME", before.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

// Runs the real program with its configuration folder pointing into the test's own. The default
// file there holds a mistake, so a run that succeeds proves that it was not read.
TEST(Settings, TheProgramReadsThemAndNamesTheirMistakes) {
  TempFolder t;
  t.write("ironpitbrawler/settings", "level = 9\n");  // headless never reads this one
  const fs::path good = t.write("good", "comforts = any-case\n");
  const fs::path bad = t.write("bad", "# mine\n\nlevel = 9\n");
  const std::string env = "export XDG_CONFIG_HOME=" + testing_support::shell_quote(t.path.string());
  // Headless: none read, unless named.
  const auto plain =
      testing_support::run_program({"--headless", "--keys=s{enter}", "zoom"}, {}, env);
  EXPECT_EQ(plain.exit_code, 0) << plain.err;
  // Without any-case the small s does not move the highlight, so enter takes the entry that is
  // highlighted at the start and leads to the question for a name.
  EXPECT_NE(plain.out.find("PLAYER ONE'S NAME"), std::string::npos) << plain.out;
  const auto named = testing_support::run_program(
      {"--headless", "--settings=" + good.string(), "--keys=s{enter}", "zoom"}, {}, env);
  EXPECT_EQ(named.exit_code, 0) << named.err;
  EXPECT_NE(named.out.find("Ironpitbrawler Backround"), std::string::npos)
      << "any-case: s moved the highlight\n"
      << named.out;
  const auto refused =
      testing_support::run_program({"--headless", "--settings=" + bad.string(), "zoom"}, {}, env);
  // A mistake in the options ends with exit code 2. The last run below gets past them and fails
  // with 1, for want of a terminal.
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.err, "ironpitbrawler: " + bad.string() +
                             ":3: --level needs a whole number from 1 to 3, not '9'\n");
  // Where a user plays, the default file is read (and so refused here); --no-settings
  // reads none.
  const auto terminal = testing_support::run_program({"--terminal", "zoom"}, {}, env);
  EXPECT_EQ(terminal.exit_code, 2);
  EXPECT_NE(terminal.err.find("/ironpitbrawler/settings:1: --level"), std::string::npos)
      << terminal.err;
  const auto none = testing_support::run_program({"--terminal", "--no-settings", "zoom"}, {}, env);
  EXPECT_EQ(none.err.find("settings"), std::string::npos) << none.err;
  EXPECT_EQ(none.exit_code, 1) << "the terminal front end needs a terminal";
}
