// Fuzzes the text-file field reader on any bytes: every field comes from the input, and
// the reader ends with error 62 at the end of the file, never anything else.
#include <cstdlib>
#include <memory>
#include <sstream>

#include "platform/errors.hpp"
#include "platform/files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::TextFile file{
      std::make_unique<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size)),
      "fuzz input"};
  std::string field;
  std::size_t total = 0;
  try {
    for (int i = 0; i <= 1000; ++i) {
      platform::read_field(file, field);
      total += field.size();
      if (total > size) std::abort();
    }
  } catch (const platform::RuntimeError& e) {
    if (e.number() != platform::error::input_past_end) std::abort();
  }
  return 0;
}
