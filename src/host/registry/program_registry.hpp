// Programs that run in place of the game and show nothing (a server): each registers
// itself from its own folder, as the front ends do, and is chosen by its option. A
// program is no front end: it opens none and runs no machine.
#pragma once

#include <span>
#include <string_view>

#include "host/options/option_table.hpp"
#include "host/options/options.hpp"

namespace host {

struct ProgramEntry {
  std::string_view name;
  // Its options, read into Options::frontend_options; the first one runs it ("--serve").
  // --help shows the first one's line, which says so; all of them with that option.
  std::span<const OptionSpec> options = {};
  // Its rules across those options, checked with the command line's: throws
  // OptionsError for a mistake (null: none).
  void (*check)(const OptionValues& options) = nullptr;
  // Runs it to its end and returns the exit code; its messages go to standard error.
  int (*run)(const Options& options) = nullptr;
};

std::span<const ProgramEntry> registered_programs();

// The program the options ask for, or null: the game runs.
const ProgramEntry* chosen_program(const Options& options);

struct ProgramRegistrar {
  explicit ProgramRegistrar(const ProgramEntry& entry);
};

}  // namespace host
