// The list of linked programs, filled by their registrars before main() runs.
#include "host/registry/program_registry.hpp"

#include <vector>

namespace host {
namespace {

std::vector<ProgramEntry>& registry() {
  static std::vector<ProgramEntry> entries;
  return entries;
}

}  // namespace

ProgramRegistrar::ProgramRegistrar(const ProgramEntry& entry) { registry().push_back(entry); }

std::span<const ProgramEntry> registered_programs() { return registry(); }

const ProgramEntry* chosen_program(const Options& options) {
  for (const ProgramEntry& e : registry())
    if (!e.options.empty() && options.frontend_options.given(e.options.front().name)) return &e;
  return nullptr;
}

}  // namespace host
