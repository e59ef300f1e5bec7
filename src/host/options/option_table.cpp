/*
 * Turns the text after an option's '=' into a checked value, guided by the option's table entry,
 * and keeps such values by name for later lookup. read_option applies the rules on presence,
 * emptiness and repetition first, and then hands numbers and choice words to the two converters.
 * Each refusal is an OptionsError whose message names the option. OptionValues does no checking of
 * its own: its getters rely on the stored value having been read with the matching kind.
 */
#include "host/options/option_table.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>
#include <vector>

namespace host {
namespace {

// The meanings of --help start in this column.
constexpr std::string_view help_indent = "                    ";

// The pieces are views into `words`, so that text must outlive them. "sharp|integer" is cut at 5,
// start moves to 6, and the second piece ends at 13. An empty text gives one empty choice.
std::vector<std::string_view> split_words(std::string_view words) {
  std::vector<std::string_view> choices;
  for (std::size_t start = 0; start <= words.size();) {
    const std::size_t end = std::min(words.find('|', start), words.size());
    choices.push_back(words.substr(start, end - start));
    start = end + 1;
  }
  return choices;
}

long parse_number(const std::string& name, std::string_view text, long min, long max) {
  long value = 0;
  // from_chars skips no blanks and takes no plus sign. It stops at the first odd character, so the
  // end must be compared too: "12x" converts 12 but is refused. A number too big for long is
  // reported through `ec`.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < min ||
      value > max)
    throw OptionsError(name + " needs a whole number from " + std::to_string(min) + " to " +
                       std::to_string(max) + ", not '" + std::string(text) + "'");
  return value;
}

// The result is an index from 0, which OptionValues::choice casts to an enumerator, so the order
// of `words` must match the enum's.
long word_place(const std::string& name, std::string_view value, std::string_view words) {
  const std::vector<std::string_view> choices = split_words(words);
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (choices[i] == value) return static_cast<long>(i);
  std::string list;
  // Joins the words as in "a, b or c" for the message.
  for (std::size_t i = 0; i < choices.size(); ++i)
    list += std::string(i == 0                    ? ""
                        : i + 1 == choices.size() ? " or "
                                                  : ", ") +
            std::string(choices[i]);
  throw OptionsError(name + " is " + list + ", not '" + std::string(value) + "'");
}

}  // namespace

OptionValue read_option(const OptionSpec& spec, std::string_view value, bool has_value,
                        bool given_before) {
  const std::string name(spec.name);
  OptionValue v;
  v.given_value = has_value;
  v.text = std::string(value);
  // Flags return before the check for repetition, so giving one twice is accepted.
  if (spec.kind == OptionKind::flag) {
    // A flag given a value is refused rather than the value ignored.
    if (has_value) throw OptionsError(name + " takes no value");
    return v;
  }
  if (!has_value) {
    // A bare option keeps an empty text and the number 0, and is not held against an earlier
    // value.
    if (spec.value_optional) return v;
    throw OptionsError(name + " needs a value: " + name + "=...");
  }
  const bool path = spec.kind == OptionKind::file || spec.kind == OptionKind::folder;
  if (path && value.empty())
    throw OptionsError(spec.value_optional             ? name + "=FILE needs a file name"
                       : spec.kind == OptionKind::file ? name + " needs a file name"
                                                       : name + " needs a folder name");
  // One value kept is refused the second time rather than one of the two dropped.
  if (given_before && !spec.repeated) throw OptionsError(name + " is given twice");
  if (spec.kind == OptionKind::number)
    v.number = parse_number(name, value, spec.min, spec.max);
  else if (spec.kind == OptionKind::choice)
    v.number = word_place(name, value, spec.words);
  return v;
}

std::string help_lines(const OptionSpec& spec) {
  std::string text = "  ";
  for (const char c : spec.help) {
    text += c;
    if (c == '\n') text += help_indent;
  }
  return text + "\n";
}

// A later value replaces the earlier one of the same name.
void OptionValues::set(std::string_view name, OptionValue value) {
  values_.insert_or_assign(std::string(name), std::move(value));
}

const OptionValue* OptionValues::find(std::string_view name) const {
  // The map's std::less<> allows this search by string_view without building a string.
  const auto it = values_.find(name);
  return it != values_.end() ? &it->second : nullptr;
}

long OptionValues::number(std::string_view name, long absent) const {
  const OptionValue* v = find(name);
  // A bare option counts as absent here, because its 0 was never read from the command line.
  return v != nullptr && v->given_value ? v->number : absent;
}

std::optional<std::string> OptionValues::text(std::string_view name) const {
  const OptionValue* v = find(name);
  if (v == nullptr) return std::nullopt;
  return v->text;
}

}  // namespace host
