// Outside text quoted in a message: what a file or a command line said, shown safely.
#pragma once

#include <string>
#include <string_view>

namespace host {

// 'text' between single quotes: printable ASCII as it is, a backslash and every other
// byte (control bytes, escapes, bytes past ASCII) as \xHH, cut after `limit` bytes.
std::string quoted(std::string_view text, std::size_t limit = 80);

}  // namespace host
