// fnkExec for a patient with five tumours and six abstracts on the delivered linkage-rules
// database (SQLite): mapping, audit inserts and updates, comparison, rules and decision.
#include "logic_engine/interface/LinkageEngine.h"
#include "platform/db/testkit/TestDatabase.h"
#include "setup/lib/RegistrySetup.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>

#include <benchmark/benchmark.h>

using namespace quendle;
using namespace quendle::fennick;

namespace {

// Returns an empty table with the ten columns shared by the abstract, tumour and facility sources,
// and its cursor at row 0.
customlogic::Table records()
{
    customlogic::Table t;
    t.columns = {"AbsRefID", "PatientID", "MedRefID", "SeqNumCentr", "PSite", "HistTypeICDO3", "Laterality",
                 "BehaviorICDO3", "DxDate", "RepHosp"};
    t.current = 0;
    return t;
}

// Every row gets the same PatientID "00001234", sequence "00" and behaviour "3", so all rows
// belong to one patient. Only the IDs, site, histology, laterality, date and facility vary.
void add(customlogic::Table& t, int absRefId, int medRefId, const char* site, const char* histology,
         const char* laterality, const char* date, const char* facility)
{
    t.rows.push_back({Variant(QString::number(absRefId)), Variant("00001234"), Variant(QString::number(medRefId)),
                      Variant("00"), Variant(site), Variant(histology), Variant(laterality), Variant("3"),
                      Variant(date), Variant(facility)});
}

void BM_FnkExecFiveTumours(benchmark::State& state)
{
    int argc = 0;
    // The application object is created only when none exists. It is held in a static, so later
    // runs of the benchmark reuse it.
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, nullptr);
    (void)app;
    db::testkit::TestDatabase database(db::Engine::SQLite);
    auto conn = database.connect();
    const QString script = database.tempPath() + "/FennickLogic.lua";
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write(setup::defaultCustomLogicScript());
    f.close();
    // The default custom-logic script is written to the database's temp folder, and that path is
    // handed to createLinkageDatabase.
    setup::createLinkageDatabase(*conn, script);

    LinkageEngine engine;
    LoggingNotifier notifier;
    engine.setNotifier(&notifier);
    engine.SetLinkageRulesConnection(conn);

    // The abstract has one row, AbsRefID 900. The tumours are MedRefID 11–15. The facilities give
    // each tumour's reporting facility, linked by MedRefID, plus one row for the abstract's
    // AbsRefID 900.
    customlogic::Table abstract = records();
    add(abstract, 900, 0, "C504", "8500", "1", "20200115", "0000000301");
    customlogic::Table tumours = records();
    add(tumours, 0, 11, "C508", "8522", "2", "20180301", "");
    add(tumours, 0, 12, "C187", "8140", "0", "20150601", "");
    add(tumours, 0, 13, "C619", "8140", "0", "20190101", "");
    add(tumours, 0, 14, "C340", "8046", "1", "20170101", "");
    add(tumours, 0, 15, "C504", "8520", "1", "20200101", "");
    customlogic::Table facilities = records();
    add(facilities, 1, 11, "", "", "", "", "0000000101");
    add(facilities, 2, 12, "", "", "", "", "0000000102");
    add(facilities, 3, 13, "", "", "", "", "0000000201");
    add(facilities, 4, 14, "", "", "", "", "0000000302");
    add(facilities, 5, 15, "", "", "", "", "0000000301");
    add(facilities, 900, 0, "", "", "", "", "0000000301");

    std::int64_t audits = 0;
    QString disposition;
    double ms = 0;
    for (auto _ : state) {
        // The tables are reused across iterations, so each cursor is put back to row 0 before
        // every call.
        abstract.current = tumours.current = facilities.current = 0;
        RowsSource a(abstract), t(tumours), fs(facilities);
        LinkageOutcome outcome;
        const auto start = std::chrono::steady_clock::now();
        engine.fnkExec(a, t, fs, true, outcome);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (outcome.disposition == "Error") {
            state.SkipWithError("the run failed");
            break;
        }
        // Only the last call's audit ID is kept. Since each call audits once, it must equal the
        // iteration count.
        audits = outcome.auditId;
        disposition = outcome.disposition;
        benchmark::DoNotOptimize(outcome);
    }
    // No tumour of the patient is the abstract's under the delivered rules; each call audits
    // once, in a rules database of its own.
    if (!state.error_occurred() && (disposition != "New" || audits != state.iterations()))
        state.SkipWithError("the abstract was not linked as a new tumour with one audit per call");
    state.counters["audits"] = double(audits);
    // Wall-clock milliseconds per call, audit included.
    state.counters["ms_fnkexec"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
    // The engine lets go of the rules connection before conn and the test database go out of
    // scope.
    engine.SetLinkageRulesConnection(nullptr);
}
BENCHMARK(BM_FnkExecFiveTumours)->Unit(benchmark::kMicrosecond);

} // namespace
