// Counts the program's heap allocations, for benchmarks that report them.
#include "allocation_counter.hpp"

#include <cstdlib>
#include <new>

long bench_allocations = 0;

void* operator new(std::size_t n) {
  ++bench_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
