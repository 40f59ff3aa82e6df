// A benchmark whose check of its result fails, beside one whose check holds: the program's tests
// pass only when this check's error is what fails its run (bench/harness/CMakeLists.txt), so that a
// failed check cannot pass unseen.
#include "testsupport/BenchKeep.h"

#include <benchmark/benchmark.h>

namespace {

// The work both time: the sum of 1 to 10, as the last iteration left it.
int sumToTen(benchmark::State& state)
{
    int sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int i = 1; i <= 10; ++i)
            sum += i;
        quendle::bench::keep(sum);
    }
    return sum;
}

void CheckFails(benchmark::State& state)
{
    sumToTen(state);
    // The check a benchmark makes when its work went wrong; the tests look for this message.
    state.SkipWithError("the result is not what the work should give");
}
BENCHMARK(CheckFails);

// Runs after the failed one: an error must not be forgotten by a later run that holds.
void CheckHolds(benchmark::State& state)
{
    if (sumToTen(state) != 55)
        state.SkipWithError("the sum of 1 to 10 is not 55");
}
BENCHMARK(CheckHolds);

} // namespace
