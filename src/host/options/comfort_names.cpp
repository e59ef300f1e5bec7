// The comforts' names.
#include "host/options/comfort_names.hpp"

#include <algorithm>
#include <array>

#include "host/system/quoted_text.hpp"

namespace host {
namespace {

// The pointer to member lets one table serve both ways: the same entry reads a flag when a list is
// written and sets it when a list is parsed.
struct ComfortName {
  std::string_view name;
  bool platform::Comforts::*on;
};

// The order here is the order in which lists are written and names are shown in messages. A name
// must hold no comma, since the parser cuts at commas.
constexpr std::array<ComfortName, 5> names{{
    {"players-on-top", &platform::Comforts::players_on_top},
    {"match-end", &platform::Comforts::match_end},
    {"any-case", &platform::Comforts::any_case},
    {"arrows", &platform::Comforts::arrows},
    {"shop-feedback", &platform::Comforts::shop_feedback},
}};

}  // namespace

std::string comfort_list(const platform::Comforts& c) {
  std::string list;
  for (const ComfortName& n : names) {
    if (!(c.*n.on)) continue;
    if (!list.empty()) list += ',';
    list += n.name;
  }
  return list;
}

std::string comfort_names() {
  std::string list;
  for (const ComfortName& n : names) {
    if (!list.empty()) list += ", ";
    list += n.name;
  }
  return list;
}

std::optional<platform::Comforts> parse_comfort_list(std::string_view text, bool on_off,
                                                     std::string& error) {
  // Both words count only as the whole text. Inside a list, or without `on_off`, they reach the
  // loop and are refused as unknown names.
  if (on_off && text == "on") return platform::all_comforts;
  if (on_off && text == "off") return platform::Comforts{};
  platform::Comforts c;
  // Bounded: a list longer than all the names could be is no list of them.
  if (text.empty() || text.size() > 200) {
    error = text.empty() ? "no comfort named" : "the list of comforts is too long";
    return std::nullopt;
  }
  // The `<=` lets a trailing comma yield one last empty word, which no name matches: "arrows," has
  // 7 characters, start becomes 7, and the empty word is refused.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view word = text.substr(start, comma - start);
    start = comma + 1;
    bool found = false;
    for (const ComfortName& n : names) {
      if (n.name != word) continue;
      // The flags gathered so far double as the record of names already seen.
      if (c.*n.on) {
        error = "the comfort " + std::string(word) + " is named twice";
        return std::nullopt;
      }
      c.*n.on = true;
      found = true;
    }
    if (!found) {
      error = "there is no comfort " + quoted(word) + " (there are " + comfort_names() +
              (on_off ? "; or on, off" : "") + ")";
      return std::nullopt;
    }
  }
  return c;
}

}  // namespace host
