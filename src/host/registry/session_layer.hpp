// Layers that change how a session runs (network play): each registers itself from its
// own folder, as the front ends do, and nothing outside names one.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "host/options/options.hpp"
#include "host/registry/frontend_registry.hpp"
#include "platform/machine.hpp"

namespace host {

// A started layer; it stays in place until the program has ended and shut down.
class SessionLayer {
 public:
  virtual ~SessionLayer() = default;
  // Once the machine and its front end are set up: the layer may put itself between
  // them (m.frontend, m.key_source).
  virtual void attach(platform::Machine& m) = 0;
  // Runs in place of the game (a joiner shows another machine's game) and returns the
  // exit code; false from replaces_game(): the game runs here as usual.
  virtual bool replaces_game() const { return false; }
  virtual int run(platform::Machine&) { return 0; }
};

struct SessionLayerEntry {
  std::string_view name;
  // Its options, read into Options::frontend_options, with their lines of --help.
  std::span<const OptionSpec> options = {};
  // Its rules across those options, checked with the command line's: throws
  // OptionsError for a mistake (null: none).
  void (*check)(const OptionValues& options) = nullptr;
  // Starts the layer when the options ask for it (else null), before the front end
  // opens, so that its messages reach a plain terminal. Throws std::runtime_error with
  // a one-line message when it cannot start.
  std::unique_ptr<SessionLayer> (*start)(const Options& options) = nullptr;
};

std::span<const SessionLayerEntry> registered_session_layers();

// Starts every layer the options ask for, in the order registered.
std::vector<std::unique_ptr<SessionLayer>> start_session_layers(const Options& options);

struct SessionLayerRegistrar {
  explicit SessionLayerRegistrar(const SessionLayerEntry& entry);
};

}  // namespace host
