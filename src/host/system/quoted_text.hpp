// Outside text quoted in a message: what a file or a command line said, shown safely.
#pragma once

#include <string>
#include <string_view>

namespace host {

// 'text' between single quotes: printable ASCII as it is, a backslash and every other
// byte (control bytes, escapes, bytes past ASCII) as \xHH, cut after `limit` bytes.
std::string quoted(std::string_view text, std::size_t limit = 80);

// A name or a line of outside text as it is, but for the bytes a terminal would obey:
// control bytes, DEL and the C1 controls (UTF-8 C2 80 to C2 9F) as \xHH. For file names
// and messages that quote a file, so that they cannot retitle or repaint a terminal.
std::string escaped(std::string_view text);

}  // namespace host
