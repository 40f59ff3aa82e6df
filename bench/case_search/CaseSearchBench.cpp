// The case search by a name prefix over 200,000 generated abstracts and 100,000 patients on each
// engine: the statement built, run and read up to its first screen of rows. Counter:
// ms_first_screen (also ms_all_rows for the whole result).
#include "main/search/CaseSearch.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/TestDatabase.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/BenchEngines.h"
#include "testsupport/BenchKeep.h"
#include "testsupport/BenchSize.h"
#include "testsupport/DeliveredLayout.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

using namespace quendle;

namespace {

// Two abstracts per patient.
const int kPatients = bench::sized(100000, 5000);
const int kAbstracts = 2 * kPatients;
constexpr int kScreenRows = 40;

// The search's rows for names starting "AB": the patients of such names (all in an analytic
// project) and their abstracts that are not filed (status 98 or 99).
int namesFromAB()
{
    const auto ab = [](int i) { return i % 26 == 0 && (i / 26) % 26 == 1; };
    int rows = 0;
    for (int i = 1; i <= kPatients; ++i)
        rows += ab(i);
    for (int i = 1; i <= kAbstracts; ++i)
        rows += ab(i) && (i % 10 == 0 || i % 10 == 5);
    return rows;
}

struct Registry {
    db::testkit::TestDatabase database;
    std::shared_ptr<db::Connection> main = database.connect();
    dataobjects::NAACCRInfo layout = testsupport::deliveredLayout();

    explicit Registry(db::Engine engine) : database(engine)
    {
        setup::applySchema(*main, QStringLiteral("main.sql"));
        dataobjects::createCaseTables(*main, layout);
        // Names over 26 x 26 initial pairs; one abstract in ten not filed in a case; every
        // case in the analytic project, the abstracts spread over four projects.
        const bool pg = engine == db::Engine::PostgreSQL;
        const QString chr = pg ? QStringLiteral("chr") : QStringLiteral("char");
        const QString name = chr + "(65 + i % 26) || " + chr + "(65 + (i / 26) % 26) || 'NAME' || (i % 9973) || ',ANN,'";
        auto digits = [&](const QString& e) {
            return pg ? "lpad(CAST(" + e + " AS TEXT), 9, '0')" : "printf('%09d', " + e + ")";
        };
        db::atomically(*main, [&] {
            main->execute("INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY) VALUES "
                          "(1, 'STATE', 1, 1), (2, 'SEER', 1, 2), (3, 'NONAN', 2, 1), (4, 'OTHER', 2, 2)");
            main->execute("INSERT INTO PATIENTS (PatientID, NAMEX, SOCSEC, BIRTHDATE, Status1, PROJECT1) "
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                          "SELECT i, " + name + ", " + digits("i * 37") + ", '19500101', 0, -1 FROM n",
                          {kPatients});
            main->execute("INSERT INTO Patients_2 (PatientID) SELECT PatientID FROM PATIENTS");
            main->execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID, NAMEX, SOCSEC, BIRTHDATE, Status1, "
                          "PROJECT1, PROJECT2, PROJECT3, PROJECT4) "
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                          "SELECT i, i / 2, " + name + ", " + digits("i * 41") + ", '19600101', "
                          "CASE i % 10 WHEN 0 THEN 99 WHEN 5 THEN 98 ELSE 103 END, "
                          "CASE i % 4 WHEN 0 THEN -1 ELSE 0 END, CASE i % 4 WHEN 1 THEN -1 ELSE 0 END, "
                          "CASE i % 4 WHEN 2 THEN -1 ELSE 0 END, CASE i % 4 WHEN 3 THEN -1 ELSE 0 END FROM n",
                          {kAbstracts});
            for (const char* t : {"Abstracts_2", "Abstracts_3"})
                main->execute(QStringLiteral("INSERT INTO %1 (AbsRefID) SELECT AbsRefID FROM ABSTRACTS").arg(t));
        });
        main->execute("ANALYZE");
    }
};

void FirstScreenByName(benchmark::State& state, db::Engine engine)
{
    Registry& r = bench::engineFixture<Registry>(engine);
    const search::SearchCriteria criteria{"AB", "", "", "", {1, 2, 3, 4}};
    double first = 0, all = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        int rows = 0;
        const search::SearchResult result = search::searchCases(*r.main, r.layout, criteria, 9000, [&](const search::ResultRow&) {
            if (++rows == kScreenRows)
                first = timer.nsecsElapsed() / 1e6;
        });
        all = timer.nsecsElapsed() / 1e6;
        if (rows < kScreenRows)
            first = all;
        found = result.rows.size();
        bench::keep(found);
        state.SetIterationTime(first / 1000);
    }
    if (found != std::size_t(namesFromAB()))
        state.SkipWithError("the search did not find every case and pending abstract of the names");
    state.counters[bench::counterName("ms_first_screen", engine)] = first;
    state.counters[bench::counterName("ms_all_rows", engine)] = all;
}
QUENDLE_ENGINE_BENCHMARK(FirstScreenByName, b->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond));

} // namespace
