// One consolidation run on SQLite over the delivered layout, rules and schema: a patient with
// two tumours and twenty abstracts, every field filled, the audit written in full.
#include "logic_engine/consolidation/ConsolidationEngine.h"
#include "logic_engine/interface/ConsolidationEntry.h"
#include "logic_engine/interface/LinkageEngine.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/LayoutCsv.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/GeneratedCase.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "platform/db/Recordset.h"
#include "platform/db/testkit/TestDatabase.h"
#include "testsupport/BenchKeep.h"
#include "testsupport/DeliveredLayout.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace quendle;
using namespace quendle::dataobjects;

namespace {

constexpr std::int64_t kPatient = 1;
constexpr int kAbstracts = 20;

// One SQLite main database holds the case tables, with two extra databases beside it: rules and
// catvals. The engine is attached to both, and to a logging notifier, before the generated case is
// written.
struct Fixture {
    db::testkit::TestDatabase database{db::Engine::SQLite};
    std::shared_ptr<db::Connection> conn = database.connect();
    std::shared_ptr<db::Connection> rules;
    std::shared_ptr<db::Connection> catVals;
    std::shared_ptr<const NAACCRInfo> layout;
    std::unique_ptr<RecordObjectFactory> factory;
    fennick::ConsolidationEngine engine{fennick::standardDirectives()};
    fennick::LoggingNotifier notifier;

    Fixture()
    {
        layout = std::make_shared<const NAACCRInfo>(testsupport::deliveredLayout());
        createCaseTables(*conn, *layout);
        factory = std::make_unique<RecordObjectFactory>(conn, layout);

        // The rules database gets the linkage schema, expanded for its dialect.
        rules = db::Connection::connect(database.extraDatabase(QStringLiteral("rules")));
        rules->executeScript(
            rules->dialect().expandSchema(testsupport::readSource(QStringLiteral("setup/schema/linkage.sql"))));
        // tblAuditAbstracts is created here only if the linkage script did not already create it.
        // Its column list uses the same @IDENTITY@ and @TIMESTAMP@ placeholders as the expanded
        // scripts.
        if (!rules->tableExists(QStringLiteral("tblAuditAbstracts")))
            rules->createTable(QStringLiteral("tblAuditAbstracts"),
                               QStringLiteral("lngAID @IDENTITY@, lngAbsRefID BIGINT, strRuleName VARCHAR(50), "
                                              "strDisposition VARCHAR(50), lngMedRefID BIGINT, dtmDateStamp @TIMESTAMP@"));
        catVals = db::Connection::connect(database.extraDatabase(QStringLiteral("catvals")));
        catVals->executeScript(
            catVals->dialect().expandSchema(testsupport::readSource(QStringLiteral("data/validation/schema.sql"))));
        // Committed as the program's linkage set-up makes the rules database commit.
        fennick::configureAuditConnection(*rules);
        // The engine's connections and notifier are all set here, before the first Consolidate
        // call.
        engine.setLinkageRulesConnection(rules);
        engine.setCatValsConnection(catVals);
        engine.setNotifier(&notifier);

        testkit::GeneratorOptions options;
        options.patients = 8;
        options.fillAllFields = true;
        // Text fields are left out of the generated records.
        options.withTexts = false;
        const auto file = testkit::generateRecordFile(*layout, options);
        // Abstracts repeat a few source records, so that many fields agree and some differ.
        testkit::GeneratedCase shape;
        shape.patientId = kPatient;
        shape.tumors = 2;
        shape.abstracts = kAbstracts;
        // Abstract k copies source record k % 3, so only three distinct records feed all twenty
        // abstracts. The tumour alternates between 1 and 2, giving ten abstracts to each.
        shape.abstractRecord = [](int k) { return k % 3; };
        shape.abstractTumor = [](int k) { return 1 + k % 2; };
        testkit::writeGeneratedCase(*conn, *factory, *layout, file, shape);
    }
};

// Static, so the whole fixture is built once, on the first call, and shared by every run.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Abstract 1 consolidated into tumour 2 (ten of the twenty abstracts belong to it).
void ConsolidatePatientWith20Abstracts(benchmark::State& state)
{
    auto& f = fixture();
    std::int64_t fields = 0;
    double ms = 0;
    for (auto _ : state) {
        // Reloading the patient, tumours, abstracts and history each pass stays outside the
        // benchmark's own timing.
        state.PauseTiming();
        auto p = f.factory->GetPatient(kPatient);
        auto t = f.factory->GetTumors(-1, kPatient);
        auto a = f.factory->GetAbstracts(-1, kPatient, -1);
        // The history holds the patient's other abstracts (every AbsRefID except 1) in key order,
        // through a static cursor.
        db::Recordset history = db::Recordset::open(
            *f.conn, QStringLiteral("SELECT AbsRefID, MedRefID FROM ABSTRACTS WHERE PatientID = ? AND AbsRefID <> 1 "
                                    "ORDER BY AbsRefID"),
            {qint64(kPatient)}, db::CursorKind::Static);
        // tumor and patient are passed by reference to Consolidate with logId. logId starts at 0,
        // and a positive value afterwards is taken as a completed run.
        QString tumor = QStringLiteral("Consolidate");
        QString patient;
        std::int32_t logId = 0;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        f.engine.Consolidate(1, *p, *t, *a, history, *f.layout, tumor, patient, logId, 2);
        // ms covers only the Consolidate call, which includes the audit it writes to the rules
        // database.
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        bench::keep(logId);
        if (logId <= 0) {
            state.SkipWithError("the run failed");
            break;
        }
        // Counts the field audit rows written under this run's logId. Only the last iteration's
        // count is kept.
        fields = f.rules->scalar(QStringLiteral("SELECT COUNT(*) FROM tblAuditConsolidationFields WHERE lngAID = ?"),
                                 {logId})
                     .toLongLong();
    }
    // Checked only when no error was set earlier, so the failed-run message is not replaced.
    if (!state.error_occurred() && fields <= 0)
        state.SkipWithError("the run's audit has no rows of its fields");
    // Reports the audit field row count from the last iteration.
    state.counters["audited_fields"] = double(fields);
    // Wall-clock milliseconds per run, audit included.
    state.counters["ms_consolidate_20"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(ConsolidatePatientWith20Abstracts)->Unit(benchmark::kMillisecond);

} // namespace
