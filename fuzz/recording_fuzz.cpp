// Fuzzes the recording reader: any file gives a recording or a clear error, and what
// it accepts is a playable key script whose header and checks read back the same, the
// checks in the order of the session and within its polls.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/sessions/recording.hpp"
#include "platform/key_script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  host::Recording r;
  try {
    r = host::parse_recording(text);
  } catch (const host::RecordingError&) {
    return 0;
  }
  std::uint64_t polls = 0;
  for (const auto& step : r.steps) {
    if (step.key.empty() == (step.idle == 0)) std::abort();  // a key or some idle polls
    polls += step.key.empty() ? static_cast<std::uint64_t>(step.idle) : 1;
  }
  if (polls != r.polls) std::abort();
  std::string rewritten = host::recording_start(r.seed, r.command_line, r.comforts);
  for (std::size_t i = 0; i < r.checks.size(); ++i) {
    const host::LineCheck& c = r.checks[i];
    if (c.polls > polls || c.state.seed >= platform::seed_modulus) std::abort();
    if (i > 0 && (c.polls < r.checks[i - 1].polls || c.line <= r.checks[i - 1].line)) std::abort();
    rewritten += "{idle}\n" + host::check_line(c.state) + "\n";
  }
  const host::Recording again = host::parse_recording(rewritten);
  if (again.seed != r.seed || again.command_line != r.command_line) std::abort();
  if (r.format >= 4 && again.comforts != r.comforts) std::abort();
  if (again.checks.size() != r.checks.size()) std::abort();
  for (std::size_t i = 0; i < r.checks.size(); ++i)
    if (again.checks[i].state != r.checks[i].state) std::abort();
  return 0;
}
