// Reading and counting tens of thousands of rows, and issuing keys, on a temporary SQLite file.
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/TestDatabase.h"
#include "testsupport/BenchKeep.h"

#include <benchmark/benchmark.h>

using namespace quendle::db;

namespace {

// Each benchmark builds its own fresh SQLite database. It holds an ABSTRACTS table with the given
// number of rows and a BaseIDs counter starting at 0. The expected totals are computed in C++
// apart from the database.
struct Fixture {
    testkit::TestDatabase db{Engine::SQLite};
    std::shared_ptr<Connection> conn = db.connect();
    qint64 statusSum = 0;     // of Status1 over every row
    qint64 statusTwoRows = 0; // rows of Status1 2
    explicit Fixture(int rows)
    {
        conn->execute("CREATE TABLE ABSTRACTS (AbsRefID INTEGER PRIMARY KEY, PatientID INTEGER, NameX VARCHAR(40), "
                      "Status1 INTEGER)");
        conn->execute("CREATE TABLE BaseIDs (BaseIDName VARCHAR(50) PRIMARY KEY, BaseID BIGINT)");
        conn->execute("INSERT INTO BaseIDs VALUES ('ZURLog', 0)");
        // All inserts share one transaction, which is committed before any benchmark reads.
        Transaction tx(*conn);
        for (int i = 1; i <= rows; ++i)
            conn->execute("INSERT INTO ABSTRACTS VALUES (?, ?, ?, ?)", {i, i / 3, QString("NAME%1,FIRST,M").arg(i), i % 5});
        tx.commit();
        // Rows 1 to 5 give statuses 1, 2, 3, 4, 0: a sum of 10 and one row of status 2. For 20,000
        // rows, 4,000 such cycles give 40,000 and 4,000.
        for (int i = 1; i <= rows; ++i) {
            statusSum += i % 5;
            statusTwoRows += i % 5 == 2;
        }
    }
};

void BM_StaticRead(benchmark::State& state)
{
    // The fixture is built before the timed loop, so filling the table is not timed.
    Fixture f(int(state.range(0)));
    qint64 sum = 0;
    for (auto _ : state) {
        // Opened with the default cursor kind, to compare with the ForwardOnly read below.
        Recordset rs = Recordset::open(*f.conn, "SELECT * FROM ABSTRACTS");
        // sum is reset each pass, so the final check sees exactly one full read.
        sum = 0;
        for (; !rs.eof(); rs.moveNext())
            sum += rs.integer("Status1");
        quendle::bench::keep(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    if (sum != f.statusSum)
        state.SkipWithError("the rows read do not add up to the rows stored");
}
BENCHMARK(BM_StaticRead)->Arg(20000);

void BM_ForwardRead(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    qint64 sum = 0;
    for (auto _ : state) {
        Recordset rs = Recordset::open(*f.conn, "SELECT * FROM ABSTRACTS", {}, CursorKind::ForwardOnly);
        sum = 0;
        for (; !rs.eof(); rs.moveNext())
            sum += rs.integer("Status1");
        quendle::bench::keep(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    if (sum != f.statusSum)
        state.SkipWithError("the rows read do not add up to the rows stored");
}
BENCHMARK(BM_ForwardRead)->Arg(20000);

void BM_CountByDatabase(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    qint64 counted = 0;
    for (auto _ : state) {
        // count is given a SELECT, and the result is compared with the rows of Status1 2.
        counted = f.conn->count("SELECT * FROM ABSTRACTS WHERE Status1 = ?", {2});
        quendle::bench::keep(counted);
    }
    if (counted != f.statusTwoRows)
        state.SkipWithError("the count is not the number of rows of status 2");
}
BENCHMARK(BM_CountByDatabase)->Arg(20000);

void BM_ConditionalCounterWrite(benchmark::State& state)
{
    // Zero rows: only the ZURLog counter row exists, starting at 0.
    Fixture f(0);
    qint64 v = 0, missed = 0;
    for (auto _ : state) {
        // Writes v + 1 only where BaseID still equals v. The returned row count n is 1 when the
        // expected value was found and 0 otherwise.
        const int n = f.conn->execute("UPDATE BaseIDs SET BaseID = ? WHERE BaseIDName = ? AND BaseID = ?",
                                      {v + 1, "ZURLog", v});
        benchmark::DoNotOptimize(n);
        // After N iterations without a miss the stored BaseID equals N, which the check after the
        // loop compares with v.
        missed += n != 1;
        ++v;
    }
    // Each write found the value the one before left: the key counted up once per write.
    if (missed != 0 || f.conn->scalar("SELECT BaseID FROM BaseIDs WHERE BaseIDName = 'ZURLog'").toLongLong() != v)
        state.SkipWithError("a conditional write did not find the value the one before left");
}
BENCHMARK(BM_ConditionalCounterWrite);

} // namespace
