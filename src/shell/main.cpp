// The program's entry: reads the command line, picks a front end, runs the game.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "computer/computer_keys.hpp"
#include "platform/frontends/headless.hpp"
#include "platform/key_script.hpp"
#include "platform/machine.hpp"
#include "platform/options.hpp"
#include "platform/recording.hpp"
#include "platform/screen_dump.hpp"
#include "shell/game_flow.hpp"
#ifdef IRONPIT_HAVE_TERMINAL
#include "platform/frontends/terminal.hpp"
#endif
#ifdef IRONPIT_HAVE_WINDOW
#include "platform/frontends/window.hpp"
#endif

namespace {

std::unique_ptr<platform::Frontend> make_frontend(const platform::Options& o) {
  using platform::FrontendKind;
  // A copy, so that o.frontend still tells below whether the window was asked for or picked
  // automatically.
  FrontendKind kind = o.frontend;
  if (kind == FrontendKind::automatic) {
    kind = FrontendKind::terminal;
#ifdef IRONPIT_HAVE_WINDOW
    if (platform::window_display_available()) kind = FrontendKind::window;
#endif
  }
#ifdef IRONPIT_HAVE_WINDOW
  if (kind == FrontendKind::window) {
    if (o.frontend == FrontendKind::automatic) {
      try {
        return platform::make_window_frontend(o);
      } catch (const std::exception&) {
        kind = FrontendKind::terminal;  // no window after all: the terminal will do
      }
    } else {
      // A window asked for by name gets no fallback: the exception goes on to main, which prints
      // it and returns 1.
      return platform::make_window_frontend(o);
    }
  }
#endif
#ifdef IRONPIT_HAVE_TERMINAL
  if (kind == FrontendKind::terminal) return platform::make_terminal_frontend(o);
#endif
  // Also reached when the terminal was chosen, by the user or as the automatic default, in a build
  // without terminal support.
  if (kind != FrontendKind::headless)
    throw std::runtime_error("this build has no such front end; try --headless");
  return std::make_unique<platform::HeadlessFrontend>(true);
}

}  // namespace

int main(int argc, char** argv) {
  platform::Options options;
  std::vector<platform::ScriptStep> script;
  try {
    // argv + 1 leaves out the program's name. Errors in the options or the key script give exit
    // code 2, before a recording or a front end is opened.
    options = platform::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    script = platform::parse_key_script(options.keys);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ironpitbrawler: %s\n", e.what());
    return 2;
  }
  if (options.help) {
    std::fputs(platform::usage_text().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("ironpitbrawler %s\n", IRONPIT_VERSION);
    return 0;
  }

  // The recording knows its seed before the game starts, even one from the clock.
  std::unique_ptr<platform::Recorder> recorder;
  if (!options.record.empty()) {
    try {
      recorder = std::make_unique<platform::Recorder>(options.record);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ironpitbrawler: %s\n", e.what());
      return 2;
    }
    // Stored in options, not just handed to the recorder, so that run_program and the computer
    // player get the same seed that the recording notes.
    if (!options.seed) options.seed = shell::time_of_day_seed();
    recorder->start(*options.seed, options.command_line);
  }

  std::unique_ptr<platform::Frontend> frontend;
  try {
    frontend = make_frontend(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ironpitbrawler: %s\n", e.what());
    return 1;
  }

  // The computer types into the same keyboard; with no user (headless) its clock counts
  // polls, so a seeded run repeats exactly.
  std::unique_ptr<computer::ComputerKeys> computer_keys;
  if (options.computer != 0) {
    const std::uint32_t seed = options.seed ? *options.seed : shell::time_of_day_seed();
    computer_keys = std::make_unique<computer::ComputerKeys>(
        computer::seat_players(options.computer, options.level, seed), frontend->takes_user_keys() ? 0 : 50);
  }

  auto machine = std::make_unique<platform::Machine>();
  machine->command_line = options.command_line;
  machine->data_dir = options.data_dir;
  // The machine is handed plain pointers. The front end, the computer's keys and the recorder are
  // owned by variables declared above it and so outlive it.
  machine->frontend = frontend.get();
  machine->script = platform::ScriptPlayer(std::move(script));
  machine->pacer = platform::Pacer(options.pace);
  machine->key_source = computer_keys.get();
  machine->recorder = recorder.get();
  platform::ReplayChecker checker(options.replay, std::move(options.replay_checks));
  machine->checker = &checker;
  // With neither a given seed nor a recording, options.seed is still empty here and program_start
  // takes the time of day.
  int exit_code = shell::run_program(*machine, options.seed);
  // No recorder counts as success. The result is only kept for now, so that the checker and the
  // front end are finished before a failure is reported.
  const bool recorded = !recorder || recorder->finish(*machine);
  checker.finish(*machine, frontend->closed());
  // The front end gets the game's own exit code; a diverging replay or a failed write changes the
  // code only afterwards.
  frontend->finish(*machine, exit_code);
  if (!checker.divergence().empty()) {
    std::fprintf(stderr, "ironpitbrawler: %s\n", checker.divergence().c_str());
    exit_code = 1;
  }
  if (!recorded) {
    std::fprintf(stderr, "ironpitbrawler: cannot write the recording to %s\n",
                 recorder->path().c_str());
    exit_code = 1;
  }
  // Tried even when the replay diverged or the recording failed; an empty name means that no dump
  // was asked for.
  if (!options.dump_screen.empty() && !platform::write_screen_dump(*machine, options.dump_screen)) {
    std::fprintf(stderr, "ironpitbrawler: cannot write the screen dump to %s\n",
                 options.dump_screen.c_str());
    return 1;
  }
  return exit_code;
}
