// Files named on the command line: read in pieces up to a size, and the checks made
// before the game starts, so that a wrong name is reported at once.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

class NamedFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole file, read in pieces. Only a regular file is read: a FIFO, a device or a
// socket would block or never end; with `streams`, /dev/null and /dev/stdin are taken too
// (whatever they are). Opening never blocks. Throws NamedFileError, naming the file as
// `what` ("the key file"), when it is a directory or no regular file, cannot be read or
// holds more than `limit` bytes.
std::string read_named_file(const std::string& path, std::string_view what, std::size_t limit,
                            bool streams = false);

// What kind of file a mode is ("a FIFO", "a directory", "a device"), for messages.
std::string_view file_kind(unsigned mode);

// True when two names reach the same file, so that writing one would replace or spoil
// the other: the same device and inode where the file exists, else the same absolute
// path once links and dots are resolved. A character device (/dev/null, a terminal)
// holds nothing to lose and is never the same file.
bool same_file(const std::string& a, const std::string& b);

}  // namespace host
