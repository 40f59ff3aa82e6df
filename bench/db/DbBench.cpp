// Reading and counting tens of thousands of rows, and issuing keys, on a temporary SQLite file.
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/TestDatabase.h"

#include <benchmark/benchmark.h>

using namespace quendle::db;

namespace {

struct Fixture {
    testkit::TestDatabase db{Engine::SQLite};
    std::shared_ptr<Connection> conn = db.connect();
    explicit Fixture(int rows)
    {
        conn->execute("CREATE TABLE ABSTRACTS (AbsRefID INTEGER PRIMARY KEY, PatientID INTEGER, NameX VARCHAR(40), "
                      "Status1 INTEGER)");
        conn->execute("CREATE TABLE BaseIDs (BaseIDName VARCHAR(50) PRIMARY KEY, BaseID BIGINT)");
        conn->execute("INSERT INTO BaseIDs VALUES ('ZURLog', 0)");
        Transaction tx(*conn);
        for (int i = 1; i <= rows; ++i)
            conn->execute("INSERT INTO ABSTRACTS VALUES (?, ?, ?, ?)", {i, i / 3, QString("NAME%1,FIRST,M").arg(i), i % 5});
        tx.commit();
    }
};

void BM_StaticRead(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        Recordset rs = Recordset::open(*f.conn, "SELECT * FROM ABSTRACTS");
        qint64 sum = 0;
        for (; !rs.eof(); rs.moveNext())
            sum += rs.integer("Status1");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StaticRead)->Arg(20000);

void BM_ForwardRead(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        Recordset rs = Recordset::open(*f.conn, "SELECT * FROM ABSTRACTS", {}, CursorKind::ForwardOnly);
        qint64 sum = 0;
        for (; !rs.eof(); rs.moveNext())
            sum += rs.integer("Status1");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ForwardRead)->Arg(20000);

void BM_CountByDatabase(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.conn->count("SELECT * FROM ABSTRACTS WHERE Status1 = ?", {2}));
}
BENCHMARK(BM_CountByDatabase)->Arg(20000);

void BM_ConditionalCounterWrite(benchmark::State& state)
{
    Fixture f(0);
    qint64 v = 0;
    for (auto _ : state) {
        const int n = f.conn->execute("UPDATE BaseIDs SET BaseID = ? WHERE BaseIDName = ? AND BaseID = ?",
                                      {v + 1, "ZURLog", v});
        benchmark::DoNotOptimize(n);
        ++v;
    }
}
BENCHMARK(BM_ConditionalCounterWrite);

} // namespace
