#pragma once

#include "platform/db/Engine.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

// Benchmarks that run on each database engine: on SQLite always, and on PostgreSQL when
// QUENDLE_TEST_PG names a server (the tests' throwaway cluster). Their counters keep their names
// on SQLite and take a "_pg" suffix on PostgreSQL; the benchmark main prints both engines' figures
// side by side after the run.
namespace quendle::bench {

using EngineBenchmark = void (*)(benchmark::State&, db::Engine);

// The counter's name on the engine: name on SQLite, name + "_pg" on PostgreSQL.
std::string counterName(const std::string& name, db::Engine engine);

// Registers fn as "name/SQLite" and, when PostgreSQL runs, "name/PostgreSQL"; configure sets
// each one up (iterations, unit, ...). Returns the number registered, for a static initialiser.
int registerOnEngines(const char* name, EngineBenchmark fn,
                      const std::function<void(benchmark::internal::Benchmark*)>& configure = {});

} // namespace quendle::bench

// QUENDLE_ENGINE_BENCHMARK(Fn, b->Iterations(1)->Unit(benchmark::kSecond)) registers
// void Fn(benchmark::State&, db::Engine) on each engine; b names the benchmark in the setup.
#define QUENDLE_ENGINE_BENCHMARK(fn, ...)                                                                          \
    [[maybe_unused]] static const int fn##_engines =                                                                \
        ::quendle::bench::registerOnEngines(#fn, fn, [](::benchmark::internal::Benchmark* b) { __VA_ARGS__; })
