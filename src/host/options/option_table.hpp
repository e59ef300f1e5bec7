// One command-line option as a table entry: its name, the kind of value it takes and its
// line of --help. The program's own options and those of the front ends are read by the
// same code from such entries, so what is taken and what --help shows stay the same.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

class OptionsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class OptionKind {
  flag,    // --name alone
  number,  // --name=N, a whole number from min to max
  choice,  // --name=WORD, one of `words`
  text,    // --name=TEXT, anything
  file,    // --name=FILE, a name that is not empty
  folder,  // --name=DIR, a name that is not empty
};

struct OptionSpec {
  std::string_view name;  // "--scale"
  OptionKind kind = OptionKind::flag;
  long min = 0;  // number: the range
  long max = 0;
  std::string_view words = {};  // choice: the words, separated by '|' ("sharp|integer")
  bool value_optional = false;  // not a flag, but also given bare (--host, --continue)
  bool repeated = false;        // may be given again (the last wins, or each counts)
  // Its line of --help without the two leading blanks; lines after the first start in
  // the column of the meanings. Empty: shown on the line of the entry before it.
  std::string_view help = {};
};

// The value of one option as read: a flag's or bare option's is empty.
struct OptionValue {
  bool given_value = false;  // --name=... rather than --name
  long number = 0;           // number: the number; choice: the word's place in `words`
  std::string text;          // as given after '='
};

// Reads `--name[=value]` as `spec` says; `given_before`: the option was given a value
// already. Throws OptionsError with the command line's message: a flag given a value, a
// value missing, an empty file name, a second value where one is kept, a number out of
// range, a word not in the list.
OptionValue read_option(const OptionSpec& spec, std::string_view value, bool has_value,
                        bool given_before);

// "  " + the help line, its later lines indented to the meanings' column.
std::string help_lines(const OptionSpec& spec);

// The front ends' and session layers' options as read, by name: each value checked and
// converted once, when the command line is read.
class OptionValues {
 public:
  void set(std::string_view name, OptionValue value);
  bool given(std::string_view name) const { return find(name) != nullptr; }
  // A number option's number, or `absent` when it was not given.
  long number(std::string_view name, long absent) const;
  // A choice option's word as the enumerator at its place in `words`.
  template <typename Enum>
  Enum choice(std::string_view name, Enum absent) const {
    const OptionValue* v = find(name);
    return v != nullptr ? static_cast<Enum>(v->number) : absent;
  }
  // A text option's text ("" when given bare), or nothing when it was not given.
  std::optional<std::string> text(std::string_view name) const;

 private:
  const OptionValue* find(std::string_view name) const;
  std::map<std::string, OptionValue, std::less<>> values_;
};

}  // namespace host
