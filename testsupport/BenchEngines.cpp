/*
 * Registers each benchmark once per engine testEngines() yields, suffixed "/SQLite" or
 * "/PostgreSQL", and keeps release callbacks that endRun runs newest first.
 */
#include "testsupport/BenchEngines.h"

#include "platform/db/testkit/TestDatabase.h"

#include <vector>

namespace quendle::bench {

std::string counterName(const std::string& name, db::Engine engine)
{
    return engine == db::Engine::PostgreSQL ? name + "_pg" : name;
}

int registerOnEngines(const char* name, EngineBenchmark fn,
                      const std::function<void(benchmark::internal::Benchmark*)>& configure)
{
    int n = 0;
    for (const db::Engine engine : db::testkit::testEngines()) {
        const std::string full =
            std::string(name) + (engine == db::Engine::PostgreSQL ? "/PostgreSQL" : "/SQLite");
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(full.c_str(), fn, engine);
        if (configure)
            configure(b);
        ++n;
    }
    return n;
}

namespace {
// A function-local static, so the list exists even when atRunEnd runs from another file's static
// initialiser.
std::vector<std::function<void()>>& releases()
{
    static std::vector<std::function<void()>> list;
    return list;
}
} // namespace

void atRunEnd(std::function<void()> release)
{
    releases().push_back(std::move(release));
}

void endRun()
{
    // Each release is moved out and popped before it runs, so one that calls atRunEnd still gets
    // its addition run here.
    while (!releases().empty()) {
        const std::function<void()> release = std::move(releases().back());
        releases().pop_back();
        release();
    }
}

} // namespace quendle::bench
