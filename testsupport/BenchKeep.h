#pragma once

#include <benchmark/benchmark.h>

// What a benchmark's timed loop computed, kept from being optimised away and left intact for the
// check of its result after the loop.
namespace quendle::bench {

// The library's DoNotOptimize of a non-const value small enough for a register (an int, a bool,
// a pointer) names it as read and written ("+m,r"); with that, GCC 12 at -O2 may drop the value's
// store, so that a check after the loop reads a value never written. Named as read only, it must
// still be made, and stays as the loop left it.
template <typename T>
inline void keep(const T& value)
{
    benchmark::DoNotOptimize(value);
}

} // namespace quendle::bench
