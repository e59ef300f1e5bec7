// The list of linked front ends, filled by their registrars before main() runs, and
// the choice among them.
#include "host/registry/frontend_registry.hpp"

#include <algorithm>
#include <stdexcept>

namespace host {
namespace {

// A function's static, so that it exists before the first registrar of any file runs.
std::vector<FrontendEntry>& registry() {
  static std::vector<FrontendEntry> entries;
  return entries;
}

const FrontendEntry* find_in(std::span<const FrontendEntry> entries, std::string_view name) {
  for (const FrontendEntry& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

}  // namespace

FrontendRegistrar::FrontendRegistrar(const FrontendEntry& entry) {
  std::vector<FrontendEntry>& entries = registry();
  const auto before = [](const FrontendEntry& a, const FrontendEntry& b) {
    return a.automatic_rank != b.automatic_rank ? a.automatic_rank > b.automatic_rank
                                                : a.name < b.name;
  };
  entries.insert(std::upper_bound(entries.begin(), entries.end(), entry, before), entry);
}

std::span<const FrontendEntry> registered_frontends() { return registry(); }

const FrontendEntry* find_frontend(std::string_view name) { return find_in(registry(), name); }

std::unique_ptr<platform::Frontend> make_frontend(const Options& options,
                                                  std::span<const FrontendEntry> entries) {
  const std::runtime_error none("this build has no such front end; try --headless");
  if (!options.frontend.empty()) {
    const FrontendEntry* chosen = find_in(entries, options.frontend);
    if (chosen == nullptr) throw none;
    return chosen->make(options);
  }
  std::vector<const FrontendEntry*> candidates;
  for (const FrontendEntry& e : entries)
    if (e.automatic_rank > 0 && (e.usable == nullptr || e.usable())) candidates.push_back(&e);
  if (candidates.empty()) throw none;
  for (std::size_t i = 0; i + 1 < candidates.size(); ++i) {
    try {
      return candidates[i]->make(options);
    } catch (const std::exception&) {
      // It cannot start here after all (no window): the next one will do.
    }
  }
  return candidates.back()->make(options);
}

}  // namespace host
