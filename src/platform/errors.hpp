// Run-time errors: the numbered failures that reach the program's one error handler,
// and the program's end, which unwinds from wherever it is asked for.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

namespace error {
constexpr int illegal_function_call = 5;
constexpr int overflow = 6;
constexpr int out_of_memory = 7;
constexpr int file_not_found = 53;
constexpr int input_past_end = 62;
constexpr int path_not_found = 76;
}  // namespace error

// A failure of a platform operation, carrying its error number (above 0).
class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(int number, const std::string& what = {})
      : std::runtime_error(what.empty() ? "run-time error " + std::to_string(number) : what),
        number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};

// Thrown by end_program() only and caught only by the program's entry (and tests):
// ending the program from inside a nest of loops must still let the front end
// restore the user's terminal, so it unwinds rather than calling exit().
struct ProgramEnd {
  int exit_code = 0;
};

}  // namespace platform
