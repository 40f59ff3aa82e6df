// The start-up's validation-table cache: a layout naming 60 tables (some twice) of about 160 rows
// each, close to the cache's 10001-row limit, read from SQLite; and the lookups the field editors make.
#include "main/lookups/ValidationTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace quendle;

namespace {

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<db::Connection> control, catvals;

    Fixture()
    {
        control = db::Connection::connect("Driver=SQLite;Database=" + dir.filePath("control.sqlite"), {true});
        catvals = db::Connection::connect("Driver=SQLite;Database=" + dir.filePath("catvals.sqlite"), {true});
        control->execute("CREATE TABLE Layout (NAACCR_Item_No INTEGER, Prompting VARCHAR(1), promptingvalue VARCHAR(40))");
        db::Transaction tx(*control);
        db::Transaction tx2(*catvals);
        for (int t = 0; t < 60; ++t) {
            const QString name = QString("Tab%1").arg(t);
            catvals->execute("CREATE TABLE " + name + " (value VARCHAR(15), label VARCHAR(255))");
            for (int r = 0; r < 160; ++r)
                catvals->execute("INSERT INTO " + name + " VALUES (?, ?)",
                                 {QString::number(r), QString("Label %1 of table %2").arg(r).arg(t)});
            control->execute("INSERT INTO Layout VALUES (?, 'T', ?)", {100 + 2 * t, name});
            if (t % 4 == 0)
                control->execute("INSERT INTO Layout VALUES (?, 'T', ?)", {101 + 2 * t, name});
        }
        tx.commit();
        tx2.commit();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_LoadValidationTables(benchmark::State& state)
{
    Fixture& f = fixture();
    auto cache = std::make_unique<core::ValidationTableCache>();
    for (auto _ : state)
        benchmark::DoNotOptimize(core::LoadValidationTables(*f.control, "Layout", *f.catvals, {}, *cache));
    state.counters["rows"] = cache->LastRow + 1;
}
BENCHMARK(BM_LoadValidationTables)->Unit(benchmark::kMillisecond);

void BM_FindValidationTable(benchmark::State& state)
{
    Fixture& f = fixture();
    auto cache = std::make_unique<core::ValidationTableCache>();
    core::LoadValidationTables(*f.control, "Layout", *f.catvals, {}, *cache);
    std::int16_t item = 100;
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::FindValidationTable(item, *cache));
        item = item >= 219 ? 100 : item + 1;
    }
}
BENCHMARK(BM_FindValidationTable);

} // namespace
