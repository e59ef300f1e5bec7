// The font and pattern loaders: the same field-by-field read with two shapes.
#include "lettering/font_files.hpp"

#include <array>

#include "platform/files.hpp"

namespace lettering {
namespace {

constexpr int max_rows = 15;

// Slot and name corrections first, then entries 1..entries, `rows` fields each. Each
// entry's rows are read in one go and stored together; rows the table has no room
// for are read and dropped.
void load(platform::Machine& m, std::int16_t& slot, std::string& name, StringTable& table,
          const char* extension, int entries, int rows) {
  if (name.empty()) name = "STANDARD";
  if (slot > 5) slot = 1;
  if (slot < 1) slot = 1;
  platform::TextFile file = platform::open_text_file(m, name + extension);
  std::array<std::string, max_rows> fields;
  for (int e = 1; e <= entries; ++e) {
    for (int k = 0; k < rows; ++k) platform::read_field(file, fields[static_cast<std::size_t>(k)]);
    for (int k = 1; k <= rows; ++k) {
      if (table.holds(slot, e, k))
        table.strings[table.position(slot, e, k)] =
            std::move(fields[static_cast<std::size_t>(k - 1)]);
    }
  }
}

}  // namespace

void GETFONT(platform::Machine& m, std::int16_t& slot, std::string& name, FontTable& table) {
  load(m, slot, name, table, ".FNT", 59, 8);
}

void GETPAT(platform::Machine& m, std::int16_t& slot, std::string& name, PatternTable& table) {
  load(m, slot, name, table, ".PAT", 26, 15);
}

}  // namespace lettering
