// Counts the program's heap allocations (operator new), for benchmarks that report them.
#pragma once

extern long bench_allocations;
