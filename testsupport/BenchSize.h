#pragma once

#include <cstdlib>

// The size of a benchmark's data set. CTest runs every benchmark briefly so that CI builds and
// runs it; there quendle_benchmark sets QUENDLE_BENCH_SMALL and the benchmarks build small data
// sets, so that each takes seconds. A run by hand measures at full size.
namespace quendle::bench {

// True when the benchmark runs as a test.
inline bool smallRun()
{
    static const bool small = [] {
        const char* value = std::getenv("QUENDLE_BENCH_SMALL");
        return value && *value;
    }();
    return small;
}

// full in a run by hand, small as a test.
inline int sized(int full, int small)
{
    return smallRun() ? small : full;
}

} // namespace quendle::bench
