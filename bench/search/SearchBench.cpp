// Opening the import detail grid over 1,000,000 detail rows on SQLite: the model and its first
// screen of rows. Counter: ms_detail_open (also for a name-prefix search, ms_detail_search_open).
#include "main/history/ImportDetailSearch.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/TestDatabase.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/BenchSize.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

using namespace quendle;

namespace {

const int kDetailRows = bench::sized(1000000, 20000);
// This many leading rows are read from the model on each open, standing for its first screen.
constexpr int kScreenRows = 40;

struct Fixture {
    db::testkit::TestDatabase database{db::Engine::SQLite};
    std::shared_ptr<db::Connection> conn = database.connect();

    Fixture()
    {
        setup::applySchema(*conn, QStringLiteral("main.sql"));
        // Generated in one statement: 500 imports of 2,000 abstracts, names over 26 initials.
        db::atomically(*conn, [&] {
            // The recursive CTE yields i from 1 to kDetailRows, bound to the ?. NameX starts with
            // char(65 + i % 26), so i = 1 gives 'B' and i = 16 gives 'Q'. ImportID is i / 2000 +
            // 1, so i = 1999 is in import 1 and i = 2000 is in import 2.
            conn->execute(QStringLiteral(
                              "INSERT INTO ImportDetail (AbsRefID, PatientID, NameX, Abstractor, DxDate, Status, "
                              "Score, Projects, ImportID, DetailID, MedRefID, Status2) "
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                              "SELECT i, CAST(i / 2 AS TEXT), char(65 + i % 26) || 'NAME' || (i % 9973) || ', ANN', "
                              "'ABC', '20040101', 99, i % 100, '1', i / 2000 + 1, i, i, 1 FROM n"),
                          {kDetailRows});
        });
    }
};

// Opens the query's model; expectedRows: the rows the query selects.
void open(benchmark::State& state, const history::DetailQuery& query, int expectedRows, const char* counter)
{
    // The static builds the detail table once, on the first open, and both benchmarks share it. It
    // is built before the timer starts, so it is left out of the manual times.
    static Fixture f;
    double ms = 0;
    int rows = 0, idsShown = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        history::ImportDetailModel model(*f.conn, query);
        rows = model.rowCount();
        idsShown = 0;
        for (int r = 0; r < kScreenRows && r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c) {
                const QVariant value = model.data(model.index(r, c));
                benchmark::DoNotOptimize(value);
                // This counts first-column cells holding a positive number; the generated keys
                // start at 1, so each shown row should add one.
                idsShown += c == 0 && value.toLongLong() > 0;
            }
        ms = timer.nsecsElapsed() / 1e6;
        // SetIterationTime takes seconds, hence ms / 1000; ms itself ends up holding the last
        // iteration.
        state.SetIterationTime(ms / 1000);
    }
    // The screen holds at most 40 rows, so a result with fewer rows expects a key in every shown
    // row.
    if (rows != expectedRows || idsShown != std::min(rows, kScreenRows))
        state.SkipWithError("the grid does not hold the rows selected, or its first screen misses their keys");
    state.counters[counter] = ms;
}

void DetailOpen(benchmark::State& state)
{
    open(state, history::DetailQuery{}, kDetailRows, "ms_detail_open");
}
BENCHMARK(DetailOpen)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void DetailSearchOpen(benchmark::State& state)
{
    // Names start with the letter of i % 26: Q for 16.
    int named = 0;
    // The letter cycles every 26 ids: among ids 1 to 26 only id 16 starts with Q.
    for (int i = 1; i <= kDetailRows; ++i)
        named += i % 26 == 16;
    // The expected count is every name starting with Q, so this Equal search must select by the
    // first letter of NameX.
    open(state,
         history::buildDetailQuery(
             {history::DetailSearch::Kind::Equal, QStringLiteral("NameX"), QStringLiteral("Q"), {}}),
         named, "ms_detail_search_open");
}
BENCHMARK(DetailSearchOpen)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
