#include "testsupport/BenchEngines.h"

#include "platform/db/testkit/TestDatabase.h"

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

} // namespace quendle::bench
