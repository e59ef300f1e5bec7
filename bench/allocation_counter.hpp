// Counts the heap allocations of the benchmark program: operator new is replaced for
// the whole binary, so a benchmark can tell how many allocations its loop made.
#pragma once

#include <cstdint>

namespace bench {

// Allocations made through operator new since the program started.
std::uint64_t allocations();

}  // namespace bench
