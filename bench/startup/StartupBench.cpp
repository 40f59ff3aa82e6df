// The start-up's validation-table cache: a layout naming 60 tables (some twice) of about 160 rows
// each, close to the cache's 10001-row limit, read from SQLite; and the lookups the field editors make.
#include "main/lookups/ValidationTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "testsupport/BenchKeep.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace quendle;

namespace {

constexpr int kTables = 60;
constexpr int kRowsPerTable = 160;

// The layout's items: 100 + 2t for each table t, and 101 + 2t for every fourth one.
bool namesATable(int item)
{
    return item >= 100 && item < 100 + 2 * kTables && (item % 2 == 0 || (item - 101) % 8 == 0);
}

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
        for (int t = 0; t < kTables; ++t) {
            const QString name = QString("Tab%1").arg(t);
            catvals->execute("CREATE TABLE " + name + " (value VARCHAR(15), label VARCHAR(255))");
            for (int r = 0; r < kRowsPerTable; ++r)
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
    int loaded = 0;
    for (auto _ : state) {
        loaded = core::LoadValidationTables(*f.control, "Layout", *f.catvals, {}, *cache);
        bench::keep(loaded);
    }
    state.counters["rows"] = cache->LastRow + 1;
    // A table that two items name is read once.
    if (loaded != 1 || cache->LastRow + 1 != kTables * kRowsPerTable)
        state.SkipWithError("the tables' rows were not each read once");
}
BENCHMARK(BM_LoadValidationTables)->Unit(benchmark::kMillisecond);

void BM_FindValidationTable(benchmark::State& state)
{
    Fixture& f = fixture();
    auto cache = std::make_unique<core::ValidationTableCache>();
    core::LoadValidationTables(*f.control, "Layout", *f.catvals, {}, *cache);
    std::int16_t item = 100;
    std::int64_t rows = 0;
    for (auto _ : state) {
        const int found = core::FindValidationTable(item, *cache);
        bench::keep(found);
        rows += found;
        item = item >= 219 ? 100 : item + 1;
    }
    // The rows found: a whole table for each item that names one, none for the others.
    std::int64_t expected = 0;
    item = 100;
    for (benchmark::IterationCount k = 0; k < state.iterations(); ++k) {
        expected += namesATable(item) ? kRowsPerTable : 0;
        item = item >= 219 ? 100 : item + 1;
    }
    if (rows != expected)
        state.SkipWithError("an item's table was not found whole, or an item without one found a table");
}
BENCHMARK(BM_FindValidationTable);

} // namespace
