// The machine's files: data-file lookup with DOS's case-blind names, a text file read
// field by field, and a byte file read into memory. Failures are numbered run-time
// errors (53 file not found, 62 input past end, 76 path not found).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.hpp"

namespace platform {

// The file a DOS name opens: the name's folder part (with / or \) and its last part
// are matched without regard to case, in each data folder in turn. Throws error 53
// when no folder holds the file, 76 when the name's folder exists in none of them;
// the error's text says what was looked for where.
std::filesystem::path find_data_file(const Machine& m, std::string_view name);

// A text file opened for reading fields. It is read only as far as the fields asked
// for; closing it is leaving its scope.
struct TextFile {
  std::unique_ptr<std::istream> in;
  std::string path;  // for the report of a failure
};

// The longest field kept, and the largest text file opened: the data files hold a few
// kilobytes, and a wrong file of gigabytes is refused at once (error 7, out of memory)
// instead of being read for a minute.
inline constexpr std::size_t max_field_length = 255;
inline constexpr std::uintmax_t max_text_file_size = std::uintmax_t{1} << 20;

TextFile open_text_file(const Machine& m, std::string_view name);

// Reads the next field into `field`:
// - blanks, tabs and line feeds before it are skipped;
// - a comma or a carriage return ends it (a line feed after the CR goes with it);
// - a bare line feed inside it is dropped and the field runs on;
// - blanks at its end are dropped, unless it was quoted;
// - a field that opens with a double quote runs to the next one (commas and line ends
//   inside are kept); after the quote, blanks and one comma or line end are consumed;
// - the end of the file ends a field that has begun;
// - characters past max_field_length are read but not kept.
// Throws error 62 when the file ends before the field begins.
void read_field(TextFile& file, std::string& field);

// The file's bytes, up to `limit` of them.
std::vector<std::uint8_t> read_byte_file(const Machine& m, std::string_view name,
                                         std::size_t limit);

}  // namespace platform
