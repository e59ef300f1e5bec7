// The real program given wrong files, folders and options: each mistake is named and
// refused before the game starts; a recording that cannot be written is reported.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/program_runner.hpp"

namespace fs = std::filesystem;
using testing_support::read_text_file;
using testing_support::run_program;

namespace {

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("ironpit-names-" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const std::string& name, const std::string& text) const {
    std::ofstream(path / name, std::ios::binary) << text;
    return (path / name).string();
  }
};

struct Refusal {
  std::vector<std::string> args;
  std::string message;  // what the one line on standard error must hold
};

void expect_refused(const Refusal& c) {
  std::vector<std::string> args = {"--headless"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const auto run = run_program(args);
  EXPECT_EQ(run.exit_code, 2) << c.message;
  EXPECT_EQ(run.err.rfind("ironpitbrawler: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "") << c.message << ": the game started";
}

std::string idle_tokens(int n) {
  std::string script;
  for (int i = 0; i < n; ++i) script += "{idle:100000000}";
  return script;
}

}  // namespace

TEST(CommandLine, WrongFilesFoldersAndOptionsAreRefusedBeforeTheGameStarts) {
  TempDir dir;
  const std::string d = dir.path.string();
  const std::string plain = dir.file("plain.txt", "x");
  const std::string rec =
      dir.file("given.rec", "ironpitbrawler recording 1\nseed 9\ncommand-line \"\"\n");
  const std::string big = dir.file("big.txt", "");
  fs::resize_file(big, (std::size_t{16} << 20) + 1);  // sparse: no time to write
  const Refusal cases[] = {
      // Directories where files belong, and data folders that are none.
      {{"--keys-file=" + d}, "the key file " + d + " is a directory"},
      {{"--replay=" + d}, "the recording " + d + " is a directory"},
      {{"--record=" + d}, "--record=" + d + " is a directory"},
      {{"--dump-screen=" + d}, "--dump-screen=" + d + " is a directory"},
      {{"--keymap=" + d}, "the key map " + d + " is a directory"},
      {{"--data-dir=" + d + "/none"}, "--data-dir=" + d + "/none: there is no such folder"},
      {{"--data-dir=" + plain}, "--data-dir=" + plain + " is not a folder"},
      // Empty names (an unset variable) never start a normal game.
      {{"--replay="}, "--replay needs a file name"},
      {{"--keys-file="}, "--keys-file needs a file name"},
      {{"--record="}, "--record needs a file name"},
      {{"--dump-screen="}, "--dump-screen needs a file name"},
      {{"--data-dir="}, "--data-dir needs a folder name"},
      {{"--keymap="}, "--keymap needs a file name"},
      // One value each.
      {{"--seed=1", "--seed=2"}, "--seed is given twice"},
      {{"--pace=1", "--pace=1"}, "--pace is given twice"},
      {{"--frontend=headless", "--frontend=headless"}, "--frontend is given twice"},
      {{"--dump-screen=" + d + "/a", "--dump-screen=" + d + "/b"}, "--dump-screen is given twice"},
      {{"--replay=" + rec, "--replay=" + rec}, "--replay is given twice"},
      {{"--level=1", "--level=3"}, "--level is given twice"},
      {{"--computer=1", "--computer=2"}, "--computer is given twice"},
      // Key scripts: bounded, and strict about their text.
      {{"--keys-file=" + big}, "the key file " + big + " is too large (over 16 MiB)"},
      {{"--keys-file=" + dir.file("broken.txt", "ab\xc3(")},
       "the key file " + d + "/broken.txt: key script is not valid UTF-8 at byte 2"},
      {{"--keys=x\xc0\x80"}, "--keys: key script is not valid UTF-8 at byte 1"},
      {{"--keys=" + idle_tokens(11)},
       "--keys: the key script asks for more than 1000000000 idle polls"},
      {{"--keys=" + idle_tokens(6), "--keys-file=" + dir.file("idle.txt", idle_tokens(5))},
       "the key scripts ask for more than 1000000000 idle polls in all"},
      {{"--replay=" +
        dir.file("idle.rec", "ironpitbrawler recording 1\nseed 9\ncommand-line \"\"\n" +
                                 idle_tokens(6) + "\n" + idle_tokens(5) + "\n")},
       "line 5: the recording holds more than 1000000000 idle polls in all"},
  };
  for (const Refusal& c : cases) expect_refused(c);
}

TEST(CommandLine, TwoOptionsNamingTheFileOneOfThemWritesAreRefused) {
  TempDir dir;
  const std::string d = dir.path.string();
  const std::string rec =
      dir.file("session.rec", "ironpitbrawler recording 1\nseed 9\ncommand-line \"\"\n");
  const std::string keys = dir.file("keys.txt", "x");
  fs::create_symlink(rec, dir.path / "link.rec");
  fs::create_hard_link(rec, dir.path / "hard.rec");
  const std::string fresh = d + "/new.txt";  // not there yet: compared by its path
  const Refusal cases[] = {
      {{"--record=" + fresh, "--dump-screen=" + fresh},
       "--record=" + fresh + " and --dump-screen="},
      {{"--record=" + fresh, "--dump-screen=" + d + "/./new.txt"}, "name the same file"},
      {{"--record=" + d + "/../" + dir.path.filename().string() + "/new.txt",
        "--dump-screen=" + fresh},
       "name the same file"},
      {{"--replay=" + rec, "--record=" + d + "/link.rec"}, "name the same file"},
      {{"--replay=" + d + "/hard.rec", "--dump-screen=" + rec}, "name the same file"},
      {{"--keys-file=" + keys, "--record=" + keys}, "name the same file"},
  };
  for (const Refusal& c : cases) expect_refused(c);
  EXPECT_EQ(read_text_file(rec).substr(0, 10), "ironpitbra") << "the recording was written over";
  EXPECT_FALSE(fs::exists(fresh));

  // Reading one file twice, or writing twice to a device, loses nothing.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--replay=" + rec, "--keys-file=" + d + "/hard.rec"},
        std::vector<std::string>{"--keys-file=" + keys, "--keys-file=" + keys, "zoom"},
        std::vector<std::string>{"--record=/dev/null", "--dump-screen=/dev/null", "zoom"}}) {
    std::vector<std::string> all = {"--headless", "--keys={idle}"};
    all.insert(all.end(), args.begin(), args.end());
    const auto run = run_program(all);
    EXPECT_EQ(run.exit_code, 0) << args[0] << "\n" << run.err;
  }
}

TEST(CommandLine, ARecordingThatCannotBeWrittenIsReportedAtOnce) {
  // The header cannot be written: no game is played for a recording that is lost.
  if (fs::exists("/dev/full")) {
    const auto run = run_program({"--headless", "--keys={enter}", "--record=/dev/full", "zoom"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("ironpitbrawler: cannot write the recording to /dev/full"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
  }
  // A write fails later (a file-size limit of 1 KiB): said at once, the game goes on to
  // its end, the screen dump is written, and the exit code says the recording failed.
  TempDir dir;
  const std::string rec = (dir.path / "big.rec").string();
  const std::string dump = (dir.path / "dump.txt").string();
  std::string keys;
  for (int i = 0; i < 60; ++i) keys += "z{idle}";
  const auto run = run_program({"--headless", "--seed=5", "--keys=" + keys, "--record=" + rec,
                                "--dump-screen=" + dump, "zoom"},
                               {}, "trap '' XFSZ; ulimit -f 1");
  EXPECT_EQ(run.exit_code, 1) << run.err;
  const std::string report = "ironpitbrawler: cannot write the recording to " + rec + " (";
  const auto first = run.err.find(report);
  ASSERT_NE(first, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(report, first + 1), std::string::npos) << "reported once:\n" << run.err;
  EXPECT_LE(fs::file_size(rec), 1024u);
  EXPECT_EQ(read_text_file(dump).rfind("text 80x25", 0), 0u) << "the game went on to its end";
  EXPECT_NE(run.out.find("Ironpitbrawler v1.0"), std::string::npos);
}

// A FIFO would block the program before it starts, a device never end: what is named
// must be a regular file (the key file may also be /dev/null or /dev/stdin).
TEST(CommandLine, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  TempDir dir;
  const std::string fifo = (dir.path / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Refusal cases[] = {
      {{"--keys-file=" + fifo}, "the key file " + fifo + " is a FIFO, not a regular file"},
      {{"--keymap=" + fifo}, "the key map " + fifo + " is a FIFO, not a regular file"},
      {{"--replay=" + fifo}, "the recording " + fifo + " is a FIFO, not a regular file"},
      {{"--continue=" + fifo}, "cannot continue " + fifo + ": it is a FIFO, not a regular file"},
      {{"--replay=/dev/null"}, "the recording /dev/null is a device, not a regular file"},
  };
  for (const Refusal& c : cases) expect_refused(c);
  for (const char* keys : {"/dev/null", "/dev/stdin"}) {
    const auto run = run_program({"--headless", std::string("--keys-file=") + keys, "zoom"});
    EXPECT_EQ(run.exit_code, 0) << keys << "\n" << run.err;
  }
}

// A file's text quoted in a message never reaches the terminal as control bytes: a
// title change (ESC ] 2 ; ... ESC \) and a clear screen (ESC [ 2 J) are shown escaped.
TEST(CommandLine, OutsideTextInMessagesHasItsControlBytesEscaped) {
  TempDir dir;
  const std::string bad = "\x1b]2;owned\x1b\\\x1b[2J";
  const std::string rec =
      dir.file("bad.rec", "ironpitbrawler recording 4\nseed 1\ncommand-line \"\"\n{" + bad + "}\n");
  const std::string map = dir.file("bad.keymap", bad + " 8\n");
  fs::create_directories(dir.path / "data/ironpitbrawler/sessions");
  std::ofstream(dir.path / "data/ironpitbrawler/sessions/2020-01-01_00-00-00.rec")
      << "ironpitbrawler recording 4\nseed 1\ncommand-line \"{" << bad << "}\"\n";
  const std::string bad_name = (dir.path / ("x" + bad + ".rec")).string();
  const struct {
    std::vector<std::string> args;
    int exit_code;
  } cases[] = {
      {{"--headless", "--replay=" + rec}, 2},
      {{"--headless", "--keymap=" + map}, 2},
      {{"--headless", "--keys-file=" + bad_name}, 2},
      {{"--sessions"}, 0},
  };
  for (const auto& c : cases) {
    const auto run =
        run_program(c.args, {}, "export XDG_DATA_HOME=" + (dir.path / "data").string());
    EXPECT_EQ(run.exit_code, c.exit_code) << c.args.back() << "\n" << run.err;
    const std::string said = run.out + run.err;
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << c.args.back();
    EXPECT_NE(said.find("\\x1B"), std::string::npos) << said;
  }
}
