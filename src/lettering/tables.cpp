// The string tables' storage.
#include "lettering/tables.hpp"

#include <algorithm>

namespace lettering {

// Index 0 takes room too: (5, 59, 8) gives 6 * 60 * 9 = 3240 strings. The extents must stay
// declared before strings, whose size is computed from them.
StringTable::StringTable(int last_slot, int last_entry, int last_row)
    : slots(std::max(last_slot + 1, 0)), entries(std::max(last_entry + 1, 0)),
      rows(std::max(last_row + 1, 0)),
      strings(static_cast<std::size_t>(slots) * static_cast<std::size_t>(entries) *
              static_cast<std::size_t>(rows)) {}

}  // namespace lettering
