// The NAACCR call for data over 100,000 generated tumours (one per patient) on each engine, every
// item of the patient and tumour tables in the extract.
#include "main/extracts/ExtractEngine.h"
#include "main/extracts/SummaryFigures.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/TestDatabase.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/BenchEngines.h"
#include "testsupport/BenchSize.h"
#include "testsupport/DeliveredLayout.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace quendle;

namespace {

// Both the generated rows and every check use this count, so the two always agree.
const int kTumors = bench::sized(100'000, 2'000);

// The database is declared before conn, so it is constructed with its engine before connect() runs
// in conn's initializer; reordering the members would connect through an unbuilt database.
struct Fixture {
    db::testkit::TestDatabase database;
    std::shared_ptr<db::Connection> conn = database.connect();
    dataobjects::NAACCRInfo layout = testsupport::deliveredLayout();
    QTemporaryDir folder;

    // Order matters: the schema and its rows come first, then the case tables from the layout, and
    // only then the generated rows inside a single atomically call.
    explicit Fixture(db::Engine engine) : database(engine)
    {
        setup::applySchema(*conn, "main.sql");
        setup::applySchema(*conn, "main-rows.sql");
        dataobjects::createCaseTables(*conn, layout);
        db::atomically(*conn, [&] {
            // The recursive CTE counts i from 1 to kTumors. It is prefixed to each INSERT, so
            // "FROM n" yields one row per i; with 2,000 tumours, i runs 1 to 2000.
            const QString series = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                                       .arg(kTumors);
            // The two-digit month is 1 + i % 12, built by lpad on PostgreSQL and by taking the
            // last two characters of '0' plus the number elsewhere. For example, i = 1 gives "02"
            // and i = 11 gives "012", then "12". DxDate is then '2001' plus month plus '15', e.g.
            // "20010215".
            const QString month = engine == db::Engine::PostgreSQL ? QStringLiteral("lpad(CAST(1 + i % 12 AS TEXT), 2, '0')")
                                                                   : QStringLiteral("substr('0' || (1 + i % 12), -2)");
            conn->execute(series + "INSERT INTO PATIENTS (PatientID, LastName, FirstName, VITALSTATUS, Sex) "
                                   "SELECT i, 'LAST' || i, 'FIRST', '1', '2' FROM n");
            conn->execute(series + "INSERT INTO PATIENTS_2 (PatientID, BPCODE, DatePtUpdated) SELECT i, '123', "
                                   "'20050101' FROM n");
            // MedRefID and PatientID are both i, so each patient has exactly one tumour.
            conn->execute(series + "INSERT INTO MEDICALSUM (MedRefID, PatientID, DxState, DxCounty, DxDate, SeqNumCentr, "
                                   "FupUnusual) SELECT i, i, 'WA', '001', '2001' || " + month + " || "
                                   "'15', '00', '0' FROM n");
            conn->execute(series + "INSERT INTO MEDICALSUM_2 (MedRefID, RxSummSurgPrimSite, DateTumUpdated) SELECT i, "
                                   "'22', '20050101' FROM n");
            // Layout rows are numbered from 1. Each item held in a patient or tumour table that
            // has a column start is registered as a field of extract 4.
            for (int i = 1; i <= layout.FieldCount(); ++i) {
                const auto& row = layout.Row(i);
                if ((row.patTable > 0 || row.medTable > 0) && row.columnStart > 0)
                    conn->execute("INSERT INTO ExtractFields (ExtractId, Field) VALUES (4, ?)", {row.itemNumber});
            }
        });
    }
};

// Each iteration builds a fresh engine and request and times only ExtractCases. The hook records
// the written count and QFileInfo gives the file size, and both are checked after the loop.
void NAACCRCallForData(benchmark::State& state, db::Engine engine)
{
    Fixture f(engine);
    double seconds = 0;
    std::int64_t written = 0;
    qint64 fileSize = 0;
    // The count the extract's summary report is given: the records written.
    extracts::ExtractEngine::Hooks hooks;
    hooks.summaryReport = [&](const extracts::ExtractRequest&, const extracts::ExtractSelection&, std::int64_t count) {
        written = count;
    };
    for (auto _ : state) {
        ui::ScriptedPrompter prompter;
        // The scripted prompter is given an OK answer before the engine is built.
        prompter.answer(ui::Answer::OK);
        extracts::ExtractEngine engine(prompter, *f.conn, f.layout, f.folder.path(), hooks);
        extracts::ExtractRequest r;
        r.extractId = extracts::kNAACCRCallForData;
        r.state = "WA";
        r.recordType = "I";
        r.registryId = "5300";
        r.dxDateFrom = "20000101";
        r.dxDateTo = "20029999";
        r.unknownDay = r.unknownMonth = true;
        r.stateRequestorItems = true;
        r.fileName = "bench.txt";
        const auto start = std::chrono::steady_clock::now();
        // On failure, break ends the loop; the later check is guarded by error_occurred, so only
        // the first error is reported.
        if (!engine.ExtractCases(r)) {
            state.SkipWithError("the extract failed");
            break;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fileSize = QFileInfo(r.fileName).size();
    }
    // Every tumour in one record of the record type's length, each ended by CR LF.
    if (!state.error_occurred() && (written != kTumors || fileSize != written * (f.layout.RecordLength(3) + 2)))
        state.SkipWithError("the extract did not write one record for each tumour");
    // The rate uses the manually timed seconds, so engine construction is left out.
    state.counters[bench::counterName("extract_records_per_second", engine)] =
        double(kTumors) * double(state.iterations()) / seconds;
}
QUENDLE_ENGINE_BENCHMARK(NAACCRCallForData, b->Unit(benchmark::kMillisecond)->Iterations(1));

// The call-for-data summary's figures over the same tumours: one grouped query.
void CallForDataSummaryFigures(benchmark::State& state, db::Engine engine)
{
    // The selection is built once from a DxDate tumour field and the request; only
    // CountCallForData is timed.
    Fixture f(engine);
    extracts::ExtractRequest r;
    r.extractId = extracts::kVoskCallForData;
    r.state = "WA";
    r.dxDateFrom = "20000101";
    r.dxDateTo = "20029999";
    r.unknownDay = r.unknownMonth = true;
    extracts::ExtractField dx;
    dx.fieldName = "DxDate";
    dx.tumorTable = 1;
    const extracts::ExtractSelection selection = extracts::BuildSelection({dx}, r);
    for (auto _ : state) {
        const extracts::CallForDataFigures figures =
            extracts::CountCallForData(*f.conn, f.layout, selection, r.dxDateFrom, r.dxDateTo);
        // The generated dates all fall in 2001, the middle of the three years from 2000 to 2002,
        // so every tumour must be counted there.
        if (figures.years.size() != 3 || figures.years[1].cases != kTumors)
            state.SkipWithError("the figures are wrong");
        benchmark::DoNotOptimize(figures);
    }
    // kIsIterationInvariantRate reports kTumors for each iteration divided by the measured time.
    state.counters[bench::counterName("summary_records_per_second", engine)] =
        benchmark::Counter(double(kTumors), benchmark::Counter::kIsIterationInvariantRate);
}
// Real time: on a server most of the wait is not this program's processor time.
QUENDLE_ENGINE_BENCHMARK(CallForDataSummaryFigures, b->Unit(benchmark::kMillisecond)->UseRealTime());

} // namespace
