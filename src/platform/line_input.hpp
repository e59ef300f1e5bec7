// Line input: a prompt, one edited line ended by Enter, and the answer taken as text
// or as a 16-bit whole number. Refused answers are asked again here and never reach
// the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.hpp"

namespace platform {

enum class AnswerCheck { ok, redo, overflow };

// A text answer: leading blanks skipped; a quoted answer runs to the next quote,
// else to the first comma or the end, trailing blanks dropped. Anything after the
// field (a comma and more) is refused.
AnswerCheck parse_text_answer(std::string_view line, std::string& answer);

// A numeric answer: decimal with sign, fraction and exponent, or &H hex / &O octal;
// rounded to the nearest whole number, halves to even; an empty line is 0.
AnswerCheck parse_number_answer(std::string_view line, std::int16_t& answer);

// Prints the prompt (and "? " when asked for) at the cursor and reads one line with
// echo and Backspace; the cursor ends at the start of the next line.
std::string read_line(Machine& m, std::string_view prompt, bool question_mark);

// The whole service: prompt, line, "Redo from start" / "Overflow" and the prompt
// again until an answer is taken.
std::string input_text(Machine& m, std::string_view prompt, bool question_mark);
std::int16_t input_number(Machine& m, std::string_view prompt);  // always adds "? "

}  // namespace platform
