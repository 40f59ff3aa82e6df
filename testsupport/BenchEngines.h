#pragma once

#include "platform/db/Engine.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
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

// Runs release once the benchmarks are over, while the program's Qt application still lives: a
// connection closed after it is gone crashes in the database driver. Last registered, first run.
void atRunEnd(std::function<void()> release);
// Called by the benchmark main once every benchmark ran.
void endRun();

// A fixture T(engine) kept for the whole run, one per engine, made at first use and released by
// endRun().
template <typename T>
T& engineFixture(db::Engine engine)
{
    static std::map<db::Engine, std::unique_ptr<T>> fixtures;
    [[maybe_unused]] static const bool released = (atRunEnd([] { fixtures.clear(); }), true);
    std::unique_ptr<T>& f = fixtures[engine];
    if (!f)
        f = std::make_unique<T>(engine);
    return *f;
}

} // namespace quendle::bench

// QUENDLE_ENGINE_BENCHMARK(Fn, b->Iterations(1)->Unit(benchmark::kSecond)) registers
// void Fn(benchmark::State&, db::Engine) on each engine; b names the benchmark in the setup.
#define QUENDLE_ENGINE_BENCHMARK(fn, ...)                                                                          \
    [[maybe_unused]] static const int fn##_engines =                                                                \
        ::quendle::bench::registerOnEngines(#fn, fn, [](::benchmark::internal::Benchmark* b) { __VA_ARGS__; })
