// The front ends linked into this program. Each registers itself with a static
// FrontendRegistrar in its own folder; the program chooses among them by name, or
// automatically, and nothing else names one.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "host/options/option_table.hpp"
#include "host/options/options.hpp"
#include "platform/frontend.hpp"

namespace host {

struct FrontendEntry {
  std::string_view name;  // as in --frontend=NAME and --NAME
  // The automatic choice tries front ends from the highest rank down; 0: never chosen
  // automatically.
  int automatic_rank = 0;
  // Whether the automatic choice may try it here (a display to open a window on); null: always.
  bool (*usable)() = nullptr;
  // The options it takes, read into Options::frontend_options, with their lines of --help.
  std::span<const OptionSpec> options = {};
  // Starts it; throws std::runtime_error with a one-line message when it cannot. (Last,
  // so that an entry may name only what it has.)
  std::unique_ptr<platform::Frontend> (*make)(const Options& options) = nullptr;
};

// Every front end linked in: the highest automatic rank first, then by name.
std::span<const FrontendEntry> registered_frontends();
// The front end of that name, or null when this build has none.
const FrontendEntry* find_frontend(std::string_view name);

// The front end the options ask for, else the automatic choice: the usable ones of
// `entries` in their order, each that fails to start giving way to the next. Throws
// std::runtime_error with a one-line message when none can start.
std::unique_ptr<platform::Frontend> make_frontend(
    const Options& options, std::span<const FrontendEntry> entries = registered_frontends());

// A front end's file defines one at namespace scope to register itself at start-up.
struct FrontendRegistrar {
  explicit FrontendRegistrar(const FrontendEntry& entry);
};

}  // namespace host
