// The list of linked session layers, filled by their registrars before main() runs.
#include "host/registry/session_layer.hpp"

#include <vector>

namespace host {
namespace {

std::vector<SessionLayerEntry>& registry() {
  static std::vector<SessionLayerEntry> entries;
  return entries;
}

}  // namespace

SessionLayerRegistrar::SessionLayerRegistrar(const SessionLayerEntry& entry) {
  registry().push_back(entry);
}

std::span<const SessionLayerEntry> registered_session_layers() { return registry(); }

std::vector<std::unique_ptr<SessionLayer>> start_session_layers(const Options& options) {
  std::vector<std::unique_ptr<SessionLayer>> layers;
  for (const SessionLayerEntry& e : registry())
    if (auto layer = e.start(options)) layers.push_back(std::move(layer));
  return layers;
}

}  // namespace host
