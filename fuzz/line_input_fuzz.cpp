// Fuzzes the answer parsers of the line input: any typed line, taken as text and as a
// number, must give a definite verdict and a well-formed answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/line_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  std::string text;
  if (platform::parse_text_answer(line, text) == platform::AnswerCheck::ok &&
      text.size() > line.size())
    std::abort();
  std::int16_t number = 0;
  (void)platform::parse_number_answer(line, number);
  return 0;
}
