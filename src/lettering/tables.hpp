// FontTable and PatternTable: the caller-owned string tables that the loaders fill and
// the lettering routines draw from, indexed (slot, glyph or letter, row) from 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lettering {

// The lettering routines' numbers are 16-bit signed, as the callers' variables are.
using i16 = std::int16_t;

// One block of strings with the slot varying fastest, then the entry, then the row:
// (s, e, r) lies at s + slots * (e + entries * r). All strings start empty.
struct StringTable {
  // The highest index of each of the three, as the table's owner declares them.
  StringTable(int last_slot, int last_entry, int last_row);

  int slots;  // extents, index 0 counted
  int entries;
  int rows;
  std::vector<std::string> strings;

  bool holds(int slot, int entry, int row) const {
    return slot >= 0 && slot < slots && entry >= 0 && entry < entries && row >= 0 && row < rows;
  }
  std::size_t position(int slot, int entry, int row) const {
    return static_cast<std::size_t>(slot) +
           static_cast<std::size_t>(slots) *
               (static_cast<std::size_t>(entry) +
                static_cast<std::size_t>(entries) * static_cast<std::size_t>(row));
  }
  // Character k (1-based) of the row string, or '\0' when the string is shorter or the
  // table does not hold (slot, entry, row): nothing outside the table is ever read.
  char cell(int slot, int entry, int row, int k) const {
    if (!holds(slot, entry, row) || k < 1) return '\0';
    const std::string& s = strings[position(slot, entry, row)];
    return static_cast<std::size_t>(k) <= s.size() ? s[static_cast<std::size_t>(k) - 1] : '\0';
  }
};

// Glyph g is the character with code g + 31 (1 the blank, 59 "Z"); rows 1-8 are held.
struct FontTable : StringTable {
  using StringTable::StringTable;
};

// Letter l is the character with code l + 64 (1 "A", 26 "Z"); rows 1-15 are held.
struct PatternTable : StringTable {
  using StringTable::StringTable;
};

}  // namespace lettering
