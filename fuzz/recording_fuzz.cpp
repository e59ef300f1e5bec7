// Fuzzes the recording reader: any file gives a recording or a clear error, and what
// it accepts is a playable key script whose header reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/key_script.hpp"
#include "host/recording.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  host::Recording r;
  try {
    r = host::parse_recording(text);
  } catch (const host::RecordingError&) {
    return 0;
  }
  (void)platform::parse_key_script(r.keys);  // throws (and so fails) if not playable
  const host::Recording again =
      host::parse_recording(host::recording_start(r.seed, r.command_line));
  if (again.seed != r.seed || again.command_line != r.command_line) std::abort();
  return 0;
}
