// The program's entry: reads the command line, picks one of the front ends linked in,
// wires a machine to it and runs the game, in the named steps below.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "computer/computer_keys.hpp"
#include "host/command_line/command_line.hpp"
#include "host/pictures/screen_dump.hpp"
#include "host/registry/frontend_registry.hpp"
#include "host/registry/program_registry.hpp"
#include "host/registry/session_layer.hpp"
#include "host/sessions/recording.hpp"
#include "host/sessions/session.hpp"
#include "host/sessions/session_files.hpp"
#include "host/system/data_dirs.hpp"
#include "host/system/process_signals.hpp"
#include "host/system/quoted_text.hpp"
#include "match/game_state.hpp"
#include "platform/frontend.hpp"
#include "platform/machine.hpp"
#include "shell/game_flow.hpp"

namespace {

// One line on standard error, in the program's name. Messages quote names and files
// from outside: their control bytes are shown escaped, never sent to the terminal.
void report(const std::string& text) {
  std::fprintf(stderr, "ironpitbrawler: %s\n", host::escaped(text).c_str());
}

// All that one run of the program holds, from its command line to its end.
struct Program {
  std::vector<std::string> args;
  host::Options options;
  std::vector<host::LineCheck> replay_checks;  // --replay's, until its checker takes them
  std::vector<std::string> data_dirs;
  host::Session session;
  std::unique_ptr<host::Recorder> recorder;      // --record
  std::unique_ptr<host::ReplayChecker> checker;  // --replay's checks
  std::vector<std::unique_ptr<host::SessionLayer>> layers;
  std::unique_ptr<platform::Frontend> frontend;
  std::unique_ptr<computer::ComputerKeys> computer_keys;
  std::unique_ptr<platform::Machine> machine;
  std::unique_ptr<match::GameState> game;  // as the game plays it, for the summaries
  // A resumed session's computer takes over at its end, seeded from the file.
  std::optional<std::uint32_t> computer_seed;
  int exit_code = 0;
};

// The computer as a new recording's header keeps it: the one whose keys a replay holds
// (a replay recorded writes the same file), else the one playing from the start.
host::RecordedComputer recorded_computer(const host::Options& o) {
  if (o.replayed_computer.any())
    return {o.replayed_computer.player_one, o.replayed_computer.player_two, o.replayed_level};
  if (!o.replay.empty()) return {};  // a computer given with a replay joins after its keys
  return {o.computer.player_one, o.computer.player_two, o.level};
}

// A step goes on (nullopt) or ends the program with an exit code.
using Step = std::optional<int> (*)(Program&);

// The options; what is answered without a game (--help, --version, --list-sessions).
std::optional<int> read_options(Program& p) {
  try {
    p.options = host::parse_options(p.args, &p.replay_checks);
  } catch (const std::exception& e) {
    report(e.what());
    return 2;
  }
  if (p.options.help) {
    std::fputs(host::usage_text(&p.options.frontend_options).c_str(), stdout);
    return 0;
  }
  if (p.options.version) {
    std::printf("ironpitbrawler %s\n", IRONPIT_VERSION);
    return 0;
  }
  // A server runs in the game's place, with no front end and no machine.
  if (const host::ProgramEntry* program = host::chosen_program(p.options))
    return program->run(p.options);
  p.data_dirs = host::data_search_dirs(p.options.data_dir);
  if (p.options.list_sessions) {
    try {
      std::fputs(host::sessions_table(host::sessions_folder(), p.data_dirs).c_str(), stdout);
    } catch (const host::SessionError& e) {
      report(e.what());
      return 1;
    }
    return 0;
  }
  return std::nullopt;
}

// A resumed session brings its seed, command line and comforts, and its keys come first.
std::optional<int> open_saved_session(Program& p) {
  host::Options& o = p.options;
  if (!o.resume) return std::nullopt;
  try {
    host::LatestSession latest;
    if (o.resume_file.empty()) {
      latest = host::latest_session();
      if (!latest.note.empty()) report(latest.note);
    } else {
      latest = {o.resume_file, host::lock_named_session(o.resume_file), {}};
    }
    host::Session::Resume resume =
        p.session.resume(latest.path, std::move(latest.lock), !o.no_save, std::move(o.keys));
    if (!resume.warning.empty()) report(resume.warning);
    o.seed = resume.seed;
    o.command_line = std::move(resume.command_line);
    o.comforts = resume.comforts;
    o.keys = std::move(resume.script);
    // The session's own computer plays on; one asked for here joins a session recorded
    // without one (or from before recordings kept it).
    const host::RecordedComputer& c = resume.computer;
    if (c.any()) {
      const host::ComputerSeats seats{.player_one = c.player_one, .player_two = c.player_two};
      if (o.computer_given && (o.computer != seats || o.level != c.level)) {
        report("cannot continue " + latest.path + ": the session brings its own computer (" +
               host::computer_words(c) + "); give no other --computer or --level with it");
        return 2;
      }
      o.computer = seats;
      o.level = c.level;
    }
    p.computer_seed = resume.computer_seed;
  } catch (const host::SessionError& e) {
    report(e.what());
    return 1;
  }
  return std::nullopt;
}

// Recordings know their seed before the game starts, even one from the clock.
std::optional<int> start_recording(Program& p) {
  host::Options& o = p.options;
  if (!o.seed) o.seed = shell::time_of_day_seed();
  p.checker = std::make_unique<host::ReplayChecker>(o.replay, std::move(p.replay_checks));
  if (o.record.empty()) return std::nullopt;
  try {
    p.recorder = std::make_unique<host::Recorder>(o.record);
  } catch (const std::exception& e) {
    report(e.what());
    return 2;
  }
  if (!p.recorder->start(*o.seed, o.command_line, o.comforts, recorded_computer(o))) {
    report("cannot write the recording to " + o.record);
    return 2;
  }
  return std::nullopt;
}

// Started before the front end opens, so that a refusal reads on a plain terminal.
std::optional<int> open_frontend(Program& p) {
  try {
    p.layers = host::start_session_layers(p.options);
    p.frontend = host::make_frontend(p.options);
  } catch (const std::exception& e) {
    report(e.what());
    return 1;
  }
  return std::nullopt;
}

// Every session is kept where someone plays, a host's too, unless it is a replay,
// recorded elsewhere or another machine's game (a joiner's); a headless run's keys are
// its script, kept only when asked (--save).
std::optional<int> start_saving(Program& p) {
  const host::Options& o = p.options;
  const bool elsewhere = std::any_of(p.layers.begin(), p.layers.end(),
                                     [](const auto& layer) { return layer->replaces_game(); });
  if (!o.resume && !p.recorder && o.replay.empty() && !elsewhere && !o.no_save &&
      (p.frontend->takes_user_keys() || o.save))
    p.session.start_new(*o.seed, o.command_line, o.comforts, recorded_computer(o));
  return std::nullopt;
}

// The machine as the options set it up, shown by the front end, typed into by the
// computer; network play puts itself between them.
std::optional<int> wire_machine(Program& p) {
  host::Options& o = p.options;
  // With no user (headless) the computer's clock counts polls, so a seeded run repeats.
  // One taking over a resumed session finds it part-way, its own answers perhaps half typed.
  if (o.computer.any()) {
    std::vector<computer::Player> players = computer::seat_players(
        o.computer.player_one, o.computer.player_two, o.level, p.computer_seed.value_or(*o.seed));
    if (p.computer_seed)
      for (computer::Player& player : players) player.join_mid_way();
    p.computer_keys = std::make_unique<computer::ComputerKeys>(
        std::move(players), p.frontend->takes_user_keys() ? 0 : 50);
  }
  p.machine = std::make_unique<platform::Machine>();
  platform::Machine& m = *p.machine;
  m.command_line = o.command_line;
  m.comforts = o.comforts;
  m.data_dirs = p.data_dirs;
  m.frontend = p.frontend.get();
  m.key_source = p.computer_keys.get();
  m.pacer = platform::Pacer(o.pace);
  m.script = platform::ScriptPlayer(std::move(o.keys));
  for (const auto& layer : p.layers) layer->attach(m);
  return std::nullopt;
}

// The game, or what a layer runs in its place (a joiner shows another machine's game).
std::optional<int> play(Program& p) {
  const auto replacing = std::find_if(p.layers.begin(), p.layers.end(),
                                      [](const auto& layer) { return layer->replaces_game(); });
  host::Session::Play how;
  how.recorder = p.recorder.get();
  how.checks = p.checker.get();
  how.game = replacing == p.layers.end();
  p.game = std::make_unique<match::GameState>();
  if (how.game) how.game_state = p.game.get();
  if (p.recorder && how.game) p.recorder->summarize(p.game.get());
  auto run = [&](platform::Machine& m) {
    if (!how.game) return (*replacing)->run(m);
    *p.game = match::GameState{};  // each run starts the game afresh
    return shell::run_program(m, p.options.seed, *p.game);
  };
  how.run = run;
  try {
    p.exit_code = p.session.play(*p.machine, how);
  } catch (const host::SessionError& e) {
    p.machine->frontend->finish(*std::make_unique<platform::Screen>(), 1);  // a blank screen
    report(e.what());
    return 1;
  }
  return std::nullopt;
}

// What was promised is kept before anything goes to the terminal, which may be gone;
// then the front end shows the end, and what went wrong is reported.
std::optional<int> finish(Program& p) {
  platform::Machine& m = *p.machine;
  int exit_code = p.exit_code;
  const bool recorded = !p.recorder || p.recorder->finish(m);
  const std::string session_report = p.session.finish(m);
  p.checker->finish(m, m.frontend->closed());
  const std::string& dump = p.options.dump_screen;
  const bool dumped = dump.empty() || host::write_screen_dump(m, dump);
  m.frontend->finish(m, exit_code);
  // After the terminal is given back, so that it stays readable.
  if (!m.failure.empty()) report(m.failure);
  if (!p.checker->divergence().empty()) {
    report(p.checker->divergence());
    exit_code = 1;
  }
  if (!recorded) {
    report("cannot write the recording to " + p.recorder->path());
    exit_code = 1;
  }
  // Reported once, the terminal restored: the game itself went on.
  if (!session_report.empty()) report(session_report);
  if (!dumped) {
    report("cannot write the screen dump to " + dump);
    exit_code = 1;
  }
  return exit_code;
}

int run(Program& p) {
  constexpr Step steps[] = {read_options,
                            open_saved_session,
                            start_recording,
                            open_frontend,
                            start_saving,
                            wire_machine,
                            play,
                            finish};
  for (const Step step : steps)
    if (const std::optional<int> end = step(p)) return *end;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  host::prepare_process();
  Program program;
  program.args.assign(argv + 1, argv + argc);
  const int exit_code = run(program);
  host::reraise_requested_stop();
  return exit_code;
}
