// How held keys repeat (--key-repeat).
#pragma once

#include <optional>
#include <string_view>

namespace host::keyboard {

// pc: only the key pressed last repeats, at the PC's rate; each: every held key repeats
// on its own at that rate; host: the host's own repeats, as they come.
enum class RepeatMode { pc, each, host };

constexpr std::optional<RepeatMode> repeat_mode_named(std::string_view name) {
  if (name == "pc") return RepeatMode::pc;
  if (name == "each") return RepeatMode::each;
  if (name == "host") return RepeatMode::host;
  return std::nullopt;
}

}  // namespace host::keyboard
