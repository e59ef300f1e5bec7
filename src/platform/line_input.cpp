// Line input: the prompt, the edited line, and the rules for taking an answer.
#include "platform/line_input.hpp"

#include <cfenv>
#include <cmath>
#include <cstdlib>

namespace platform {
namespace {

constexpr std::size_t max_line = 255;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's characters, not a copy.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// &H / &O / & numbers: 16-bit patterns, so &HFFFF is -1.
AnswerCheck parse_based(std::string_view s, std::int16_t& answer) {
  // Octal unless an H follows, so &17 and &O17 both give 15.
  int base = 8;
  s.remove_prefix(1);  // '&'
  if (!s.empty() && upper(s.front()) == 'H') {
    base = 16;
    s.remove_prefix(1);
  } else if (!s.empty() && upper(s.front()) == 'O') {
    s.remove_prefix(1);
  }
  if (s.empty()) return AnswerCheck::redo;
  long value = 0;
  for (char c : s) {
    const char u = upper(c);
    int digit = -1;
    if (u >= '0' && u <= '9') digit = u - '0';
    if (base == 16 && u >= 'A' && u <= 'F') digit = u - 'A' + 10;
    if (digit < 0 || digit >= base) return AnswerCheck::redo;
    value = value * base + digit;
    // Checking after each digit keeps value small enough that the next multiplication cannot
    // overflow. It also settles the answer early: &H12345G is an overflow, as the G is never
    // reached.
    if (value > 0xFFFF) return AnswerCheck::overflow;
  }
  // The upper half of the 16-bit range maps to negatives: &H8000 is 32768, less 65536 gives
  // -32768.
  answer = static_cast<std::int16_t>(value > 0x7FFF ? value - 0x10000 : value);
  return AnswerCheck::ok;
}

// [sign] digits [. digits] [E|D [sign] digits]: at least one mantissa digit.
bool well_formed_decimal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // The count covers both sides of the point, so "5." and ".5" pass while "." and "-" do not.
  if (digits == 0) return false;
  if (i < s.size() && (upper(s[i]) == 'E' || upper(s[i]) == 'D')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

}  // namespace

AnswerCheck parse_text_answer(std::string_view line, std::string& answer) {
  std::size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  std::string_view rest = line.substr(i);
  if (!rest.empty() && rest.front() == '"') {
    const std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) {  // an unclosed quote runs to the end
      answer = std::string(rest.substr(1));
      return AnswerCheck::ok;
    }
    // Only blanks may follow the closing quote.
    if (!trim(rest.substr(close + 1)).empty()) return AnswerCheck::redo;
    answer = std::string(rest.substr(1, close - 1));
    return AnswerCheck::ok;
  }
  if (rest.find(',') != std::string_view::npos) return AnswerCheck::redo;
  answer = std::string(trim(rest));
  return AnswerCheck::ok;
}

AnswerCheck parse_number_answer(std::string_view line, std::int16_t& answer) {
  const std::string_view s = trim(line);
  if (s.empty()) {
    answer = 0;
    return AnswerCheck::ok;
  }
  if (s.front() == '&') return parse_based(s, answer);
  // The form is checked first because strtod alone would also take "inf", "nan" and 0x numbers,
  // and would stop quietly at trailing text.
  if (!well_formed_decimal(s)) return AnswerCheck::redo;
  std::string text(s);
  // strtod knows no D exponent, so 1D3 is read as 1E3, which is 1000.
  for (char& c : text)
    if (upper(c) == 'D') c = 'E';
  const double value = std::strtod(text.c_str(), nullptr);
  // nearbyint follows the current rounding mode, so it is set here: 2.5 gives 2 and 3.5 gives 4.
  // The mode stays set afterwards.
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(value);  // halves go to the even neighbour
  // The range is tested after rounding: 32767.4 is taken as 32767, but 32767.5 becomes 32768 and
  // overflows. A huge exponent gives infinity, which is refused here too, before the cast.
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) return AnswerCheck::overflow;
  answer = static_cast<std::int16_t>(rounded);
  return AnswerCheck::ok;
}

std::string read_line(Machine& m, std::string_view prompt, bool question_mark) {
  print(m, prompt);
  if (question_mark) print(m, "? ");
  std::string typed;
  m.text.cursor_shown = true;
  for (;;) {
    const std::string key = wait_key(m);
    if (key == "\r") break;
    if (key == "\b") {
      // With nothing typed, Backspace must not eat into the prompt.
      if (typed.empty()) continue;
      typed.pop_back();
      auto& t = m.text;
      // After a character in the last column the cursor waits one past it, so one step back lands
      // on that character. From column 1 the character to erase is at the end of the row above.
      if (t.cursor_col > 1) {
        --t.cursor_col;
      } else if (t.cursor_row > 1) {
        --t.cursor_row;
        t.cursor_col = screen_cols(m);
      }
      // Printing the blank moves the cursor on, so its place is saved and put back.
      const int row = t.cursor_row, col = t.cursor_col;
      print(m, " ");
      t.cursor_row = row;
      t.cursor_col = col;
      continue;
    }
    // Drops two-byte extended keys and control codes. The unsigned cast keeps codes from 128 up,
    // which a signed char would make negative.
    if (key.size() != 1 || static_cast<unsigned char>(key[0]) < 32) continue;
    // A full line ignores further characters without echo; Enter and Backspace are handled above
    // and still work.
    if (typed.size() >= max_line) continue;
    typed += key;
    print(m, key);
  }
  m.text.cursor_shown = false;
  print_line(m);
  return typed;
}

std::string input_text(Machine& m, std::string_view prompt, bool question_mark) {
  for (;;) {
    std::string answer;
    if (parse_text_answer(read_line(m, prompt, question_mark), answer) == AnswerCheck::ok)
      return answer;
    print_line(m, "Redo from start");
  }
}

std::int16_t input_number(Machine& m, std::string_view prompt) {
  for (;;) {
    std::int16_t answer = 0;
    switch (parse_number_answer(read_line(m, prompt, true), answer)) {
      case AnswerCheck::ok: return answer;
      // An overflow prints both messages, then the loop repeats the prompt.
      case AnswerCheck::overflow: print_line(m, "Overflow"); [[fallthrough]];
      case AnswerCheck::redo: print_line(m, "Redo from start"); break;
    }
  }
}

}  // namespace platform
