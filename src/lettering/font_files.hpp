// GETFONT and GETPAT: fill one slot of a font or pattern table from a .FNT or .PAT file.
#pragma once

#include <cstdint>
#include <string>

#include "lettering/tables.hpp"
#include "platform/machine.hpp"

namespace lettering {

// Reads name + ".FNT": 8 rows for each of glyphs 1 to 59, into the slot. A slot
// outside 1-5 becomes 1 and an empty name "STANDARD"; both are written back.
// Errors: 53 or 76 when the file cannot be opened (the table is untouched), 62 when
// it ends early (the glyphs before the one that failed keep their new rows).
void GETFONT(platform::Machine& m, std::int16_t& slot, std::string& name, FontTable& table);

// The same for name + ".PAT": 15 rows for each of letters 1 to 26.
void GETPAT(platform::Machine& m, std::int16_t& slot, std::string& name, PatternTable& table);

}  // namespace lettering
