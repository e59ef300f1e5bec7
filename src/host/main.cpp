// The program's entry: reads the command line, picks one of the front ends linked in,
// runs the game.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "computer/computer_keys.hpp"
#include "host/data_dirs.hpp"
#include "host/frontend_registry.hpp"
#include "host/options.hpp"
#include "host/process_signals.hpp"
#include "host/recording.hpp"
#include "host/screen_dump.hpp"
#include "host/session.hpp"
#include "host/session_files.hpp"
#include "host/session_layer.hpp"
#include "platform/machine.hpp"
#include "shell/game_flow.hpp"

namespace {

// One line on standard error, in the program's name.
void report(const std::string& text) { std::fprintf(stderr, "ironpitbrawler: %s\n", text.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  host::prepare_process();
  host::Options options;
  try {
    options = host::parse_options(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    report(e.what());
    return 2;
  }
  if (options.help) {
    std::fputs(host::usage_text().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("ironpitbrawler %s\n", IRONPIT_VERSION);
    return 0;
  }
  const std::vector<std::string> data_dirs = host::data_search_dirs(options.data_dir);
  if (options.list_sessions) {
    try {
      std::fputs(host::sessions_table(host::sessions_folder(), data_dirs).c_str(), stdout);
    } catch (const host::SessionError& e) {
      report(e.what());
      return 1;
    }
    return 0;
  }

  // A resumed session brings its seed, command line and comforts, and its keys come first.
  host::Session session;
  std::uint64_t unseen_polls = 0;
  const std::vector<platform::ScriptStep> user_keys = options.keys;
  if (options.resume) {
    try {
      const std::string path =
          options.resume_file.empty() ? host::latest_session() : options.resume_file;
      host::Session::Resume resume = session.resume(path, !options.no_save);
      if (!resume.warning.empty()) report(resume.warning);
      options.seed = resume.seed;
      options.command_line = std::move(resume.command_line);
      options.comforts = resume.comforts;
      options.keys.insert(options.keys.begin(), resume.script.begin(), resume.script.end());
      unseen_polls = resume.unseen_polls;
    } catch (const host::SessionError& e) {
      report(e.what());
      return 1;
    }
  }
  // Recordings know their seed before the game starts, even one from the clock.
  if (!options.seed) options.seed = shell::time_of_day_seed();

  std::unique_ptr<host::Recorder> recorder;
  if (!options.record.empty()) {
    try {
      recorder = std::make_unique<host::Recorder>(options.record);
    } catch (const std::exception& e) {
      report(e.what());
      return 2;
    }
    if (!recorder->start(*options.seed, options.command_line, options.comforts)) {
      report("cannot write the recording to " + options.record);
      return 2;
    }
  }

  // Started before the front end opens, so that a refusal reads on a plain terminal.
  std::vector<std::unique_ptr<host::SessionLayer>> layers;
  std::unique_ptr<platform::Frontend> frontend;
  try {
    layers = host::start_session_layers(options);
    frontend = host::make_frontend(options);
  } catch (const std::exception& e) {
    report(e.what());
    return 1;
  }

  // Every session is kept where someone plays, unless it is a replay, recorded
  // elsewhere or played over the network; a headless run's keys are its script, kept
  // only when asked (--save).
  if (!options.resume && !recorder && options.replay.empty() && layers.empty() &&
      !options.no_save && (frontend->takes_user_keys() || options.save))
    session.start_new(*options.seed, options.command_line, options.comforts);

  // The computer types into the same keyboard; with no user (headless) its clock counts
  // polls, so a seeded run repeats exactly.
  std::unique_ptr<computer::ComputerKeys> computer_keys;
  if (options.computer.any()) {
    computer_keys = std::make_unique<computer::ComputerKeys>(
        computer::seat_players(options.computer.player_one, options.computer.player_two,
                               options.level, *options.seed),
        frontend->takes_user_keys() ? 0 : 50);
  }

  auto machine = std::make_unique<platform::Machine>();
  machine->command_line = options.command_line;
  machine->comforts = options.comforts;
  machine->data_dirs = data_dirs;
  machine->frontend = frontend.get();
  machine->script = platform::ScriptPlayer(std::move(options.keys));
  machine->pacer = platform::Pacer(options.pace);
  machine->key_source = computer_keys.get();
  machine->recorder = recorder           ? static_cast<platform::PollWatcher*>(recorder.get())
                      : session.saving() ? &session
                                         : nullptr;
  host::ReplayChecker checker(options.replay, std::move(options.replay_checks));
  machine->checker = &checker;
  if (options.resume) {
    platform::replay_unseen(*machine, unseen_polls);
    machine->checker = session.replay_watch();
  }
  // Network play puts itself between the machine and the front end, or in the game's place.
  for (const auto& layer : layers) layer->attach(*machine);
  const auto replacing = std::find_if(layers.begin(), layers.end(),
                                      [](const auto& layer) { return layer->replaces_game(); });
  const auto run = [&] {
    return replacing != layers.end() ? (*replacing)->run(*machine)
                                     : shell::run_program(*machine, options.seed);
  };
  int exit_code = run();
  // A resumed session is checked in the one replay; one the game ended itself during it
  // is played again, unchecked, up to where its players take over.
  try {
    if (auto again = replacing != layers.end()
                         ? std::nullopt
                         : session.resume_again(*machine, machine->frontend->closed())) {
      auto next = std::make_unique<platform::Machine>();
      next->command_line = machine->command_line;
      next->comforts = machine->comforts;
      next->data_dirs = machine->data_dirs;
      next->frontend = machine->frontend;
      next->pacer = machine->pacer;
      next->key_source = machine->key_source;
      next->recorder = machine->recorder;
      again->script.insert(again->script.end(), user_keys.begin(), user_keys.end());
      next->script = platform::ScriptPlayer(std::move(again->script));
      platform::replay_unseen(*next, again->unseen_polls);
      machine = std::move(next);
      exit_code = run();
    }
  } catch (const host::SessionError& e) {
    machine->frontend->finish(*std::make_unique<platform::Machine>(), 1);  // a blank screen
    report(e.what());
    return 1;
  }
  // What was promised is kept before anything goes to the terminal, which may be gone.
  const bool recorded = !recorder || recorder->finish(*machine);
  const std::string session_report = session.finish(*machine);
  checker.finish(*machine, machine->frontend->closed());
  const bool dumped =
      options.dump_screen.empty() || host::write_screen_dump(*machine, options.dump_screen);
  machine->frontend->finish(*machine, exit_code);
  // After the terminal is given back, so that it stays readable.
  if (!machine->failure.empty()) report(machine->failure);
  if (!checker.divergence().empty()) {
    report(checker.divergence());
    exit_code = 1;
  }
  if (!recorded) {
    report("cannot write the recording to " + recorder->path());
    exit_code = 1;
  }
  // Reported once, the terminal restored: the game itself went on.
  if (!session_report.empty()) report(session_report);
  if (!dumped) {
    report("cannot write the screen dump to " + options.dump_screen);
    exit_code = 1;
  }
  host::reraise_requested_stop();
  return exit_code;
}
