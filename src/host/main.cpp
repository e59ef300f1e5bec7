// The program's entry: reads the command line, picks one of the front ends linked in,
// runs the game.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "computer/computer_keys.hpp"
#include "host/data_dirs.hpp"
#include "host/frontend_registry.hpp"
#include "host/options.hpp"
#include "host/recording.hpp"
#include "host/screen_dump.hpp"
#include "host/session_layer.hpp"
#include "platform/key_script.hpp"
#include "platform/machine.hpp"
#include "shell/game_flow.hpp"

int main(int argc, char** argv) {
  host::Options options;
  std::vector<platform::ScriptStep> script;
  try {
    options = host::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    script = platform::parse_key_script(options.keys);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ironpitbrawler: %s\n", e.what());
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

  // The recording knows its seed before the game starts, even one from the clock.
  std::unique_ptr<host::Recorder> recorder;
  if (!options.record.empty()) {
    try {
      recorder = std::make_unique<host::Recorder>(options.record);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ironpitbrawler: %s\n", e.what());
      return 2;
    }
    if (!options.seed) options.seed = shell::time_of_day_seed();
    recorder->start(*options.seed, options.command_line);
  }

  // Started before the front end opens, so that a refusal reads on a plain terminal.
  std::vector<std::unique_ptr<host::SessionLayer>> layers;
  std::unique_ptr<platform::Frontend> frontend;
  try {
    layers = host::start_session_layers(options);
    frontend = host::make_frontend(options);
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
  machine->data_dirs = host::data_search_dirs(options.data_dir);
  machine->frontend = frontend.get();
  machine->script = platform::ScriptPlayer(std::move(script));
  machine->pacer = platform::Pacer(options.pace);
  machine->key_source = computer_keys.get();
  machine->recorder = recorder.get();
  host::ReplayChecker checker(options.replay, std::move(options.replay_checks));
  machine->checker = &checker;
  // Network play puts itself between the machine and the front end, or in the game's place.
  for (const auto& layer : layers) layer->attach(*machine);
  const auto replacing = std::find_if(layers.begin(), layers.end(),
                                      [](const auto& layer) { return layer->replaces_game(); });
  int exit_code = replacing != layers.end() ? (*replacing)->run(*machine)
                                            : shell::run_program(*machine, options.seed);
  const bool recorded = !recorder || recorder->finish(*machine);
  checker.finish(*machine, machine->frontend->closed());
  machine->frontend->finish(*machine, exit_code);
  if (!checker.divergence().empty()) {
    std::fprintf(stderr, "ironpitbrawler: %s\n", checker.divergence().c_str());
    exit_code = 1;
  }
  if (!recorded) {
    std::fprintf(stderr, "ironpitbrawler: cannot write the recording to %s\n",
                 recorder->path().c_str());
    exit_code = 1;
  }
  if (!options.dump_screen.empty() && !host::write_screen_dump(*machine, options.dump_screen)) {
    std::fprintf(stderr, "ironpitbrawler: cannot write the screen dump to %s\n",
                 options.dump_screen.c_str());
    return 1;
  }
  return exit_code;
}
