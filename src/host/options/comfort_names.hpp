// The comforts by name, as --comforts, the settings file and recordings write them:
// "players-on-top,match-end,any-case,arrows,shop-feedback".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/comforts.hpp"

namespace host {

// The comforts on, by name, in the order above, separated by commas; "" for none.
std::string comfort_list(const platform::Comforts& c);

// Names separated by commas (no blanks), each at most once; with `on_off`, also "on"
// (all of them) and "off" (none). Nothing, and `error` says why, for anything else.
std::optional<platform::Comforts> parse_comfort_list(std::string_view text, bool on_off,
                                                     std::string& error);

// "players-on-top, match-end, ..." for messages and --help.
std::string comfort_names();

}  // namespace host
