// The pending list over 50,000 pending abstracts on each engine (time to the first page shown),
// and one manual disposition as a new tumour.
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/pending/PendingDisposition.h"
#include "main/pending/PendingList.h"
#include "platform/dataobjects/AbstractStatus.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/TestDatabase.h"
#include "platform/ui/Prompter.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/BenchEngines.h"
#include "testsupport/BenchSize.h"

#include <benchmark/benchmark.h>
#include <chrono>

using namespace quendle;

namespace {

const int kPending = bench::sized(50000, 2000);
// Each disposition files a pending abstract into a case of its own: cases for 25 runs.
const int kDispositions = bench::sized(200, 20);
// f.disposed persists on the fixture across runs, so each run of DisposeAsNewTumor uses the next
// kDispositions cases. With 200 dispositions that is 5,000 cases.
const int kCases = 25 * kDispositions;

// Answers No to every question (the closing "update the case now?"); keeps the last text shown.
class NoPrompter : public ui::Prompter {
public:
    // This is the text quoted in the error when a disposition is refused.
    QString last;

protected:
    ui::Answer showMessage(const ui::MessageRequest& r) override
    {
        last = r.text;
        // A Yes/No question is answered No, and any other message OK. Input prompts are cancelled
        // and file dialogs get no path.
        return r.buttons == ui::Buttons::YesNo ? ui::Answer::No : ui::Answer::OK;
    }
    std::optional<QString> showInput(const ui::InputRequest&) override { return std::nullopt; }
    QString showFileDialog(const ui::FileDialogRequest&) override { return {}; }
};

struct Fixture {
    db::testkit::TestDatabase database;
    std::shared_ptr<db::Connection> conn = database.connect();
    std::shared_ptr<dataobjects::NAACCRInfo> layout;
    // This counts the abstracts disposed so far on this registry, across every run. Abstract k is
    // filed into case k.
    int disposed = 0;

    explicit Fixture(db::Engine engine) : database(engine)
    {
        setup::applySchema(*conn, "main.sql");
        setup::applySchema(*conn, "main-rows.sql");
        layout = std::make_shared<dataobjects::NAACCRInfo>(dataobjects::testkit::smallLayout()
                                                               .unpositioned(9150, "DateFacUpdated")
                                                               .unpositioned(9160, "DateTumUpdated")
                                                               .tumor(1)
                                                               .unpositioned(9180, "DtTumorRecAvail")
                                                               .tumor(1)
                                                               .abstractTable(0)
                                                               .build());
        dataobjects::createCaseTables(*conn, *layout);
        // The table is created only when the schema left it out, so the project row below can
        // always be inserted.
        if (!conn->tableExists("PROJECTS"))
            conn->execute("CREATE TABLE PROJECTS (PROJECTID INTEGER PRIMARY KEY, PROJECTNAME VARCHAR(50), PROJECTTYPE INTEGER)");
        conn->execute("INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE) VALUES (1, 'Breast', 1)");
        // This starts the MedicalSum counter above the case tumour IDs 1 to kCases written below.
        conn->execute("INSERT INTO BaseIDs (BaseIDName, BaseID) VALUES ('MedicalSum', 900000)");
        db::Transaction tx(*conn);
        // Every abstract is pending: it has patient and tumour 0 and Status1 99. Names repeat
        // every 9,973 abstracts, so abstracts 1 and 9974 both carry NAME1. Each abstract also gets
        // its rows in Abstracts_2 and Abstracts_3.
        for (int k = 1; k <= kPending; ++k) {
            conn->execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID, MedRefID, SeqNumCentr, Status1, Status2, NAMEX, "
                          "LastName, DxDate, RepHosp, PROJECT1) VALUES (?, 0, 0, '00', 99, ?, ?, ?, ?, '0001234', -1)",
                          {k, k % 13, QString("NAME%1,FIRST").arg(k % 9973), QString("NAME%1").arg(k % 9973),
                           QString("20%1%2").arg(k % 20, 2, 10, QChar('0')).arg(k % 28 + 1 + 100, 3, 10, QChar('0')).left(8)});
            conn->execute("INSERT INTO Abstracts_2 (AbsRefID) VALUES (?)", {k});
            conn->execute("INSERT INTO Abstracts_3 (AbsRefID) VALUES (?)", {k});
        }
        // Case p has one tumour, MedRefID p, with sequence 01. A disposition adds sequence 02,
        // which is why the check expects two tumours per case.
        for (int p = 1; p <= kCases; ++p) {
            conn->execute("INSERT INTO PATIENTS (PatientID, LastName) VALUES (?, 'CASE')", {p});
            conn->execute("INSERT INTO Patients_2 (PatientID) VALUES (?)", {p});
            conn->execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, SeqNumCentr) VALUES (?, ?, '01')", {p, p});
            conn->execute("INSERT INTO MEDICALSUM_2 (MedRefID) VALUES (?)", {p});
        }
        tx.commit();
        conn->exec("ANALYZE");
    }

    // The program's state on this registry, made afresh: nothing made on the other engine's
    // registry (the record factory, ...) stays.
    void use()
    {
        // The state is reset before it is set, and use() runs on every fixture() call, so
        // switching engines between benchmarks leaves nothing pointing at the other registry.
        core::resetCoreState();
        auto& s = core::coreState();
        s.gconMain = conn;
        s.gobjLayout = layout;
        s.gstrUserID = "AB ";
        core::DataServices().setMainConnection(conn);
        core::DataServices().setUserID("AB");
    }
};

// One registry per engine, made at first use, with the program's state on it. The state lets go
// of the connections before the fixtures close them.
Fixture& fixture(db::Engine engine)
{
    Fixture& f = bench::engineFixture<Fixture>(engine);
    // Registered after the fixtures, so run before them.
    [[maybe_unused]] static const bool released = (bench::atRunEnd([] { core::resetCoreState(); }), true);
    f.use();
    return f;
}

void OpenPendingList(benchmark::State& state, db::Engine engine)
{
    auto& f = fixture(engine);
    NoPrompter prompter;
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pending::PendingListModel list;
        const int n = pending::LoadPendingAbstracts(list, f.conn, 1, f.layout.get(), prompter);
        // The timing covers loading the list and reading column 2 of each row of the first page.
        for (int r = 0; r < pending::PendingListModel::kPageRows; ++r)
            benchmark::DoNotOptimize(list.cell(r, 2));
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (n != kPending)
            state.SkipWithError("the list did not load whole");
    }
    // kAvgIterations divides the total by the run count: 10 opens taking 850 ms in all report 85.
    state.counters[bench::counterName("ms_to_first_page", engine)] =
        benchmark::Counter(totalMs, benchmark::Counter::kAvgIterations);
}
QUENDLE_ENGINE_BENCHMARK(OpenPendingList, b->Unit(benchmark::kMillisecond));

void DisposeAsNewTumor(benchmark::State& state, db::Engine engine)
{
    Fixture& f = fixture(engine);
    NoPrompter prompter;
    double totalMs = 0;
    // This is the first abstract this run will dispose of, remembered for the check after the
    // loop.
    const int first = f.disposed + 1;
    for (auto _ : state) {
        const int k = ++f.disposed;
        // The supply is exhausted once earlier runs have used all kCases abstracts and cases.
        if (k > kCases) {
            state.SkipWithError("out of prepared cases");
            break;
        }
        // Abstract k is filed as sequence 02 in case k, without consolidation.
        pending::DisposeInput in;
        in.option = pending::kNewTumor;
        in.absRefId = k;
        in.seqText = "02";
        in.assignedPatientId = k;
        in.consolidate = false;
        const auto start = std::chrono::steady_clock::now();
        const auto out = pending::DisposeAbstract(in, prompter);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!out.disposed) {
            state.SkipWithError(("the disposition was refused: " + prompter.last).toStdString().c_str());
            break;
        }
    }
    // Each abstract disposed of is filed as a new tumour in its own case, beside the case's tumour.
    const int disposed = f.disposed - first + 1;
    const qint64 filed =
        f.conn->count("SELECT * FROM ABSTRACTS WHERE AbsRefID BETWEEN ? AND ? AND PatientID = AbsRefID AND Status1 = ?",
                      {first, f.disposed, int(dataobjects::kStatusFiledNewTumor)});
    const qint64 tumours =
        f.conn->count("SELECT * FROM MEDICALSUM WHERE PatientID BETWEEN ? AND ?", {first, f.disposed});
    // An earlier error is left standing, and the counts are checked only when every disposition
    // went through.
    if (!state.error_occurred() && (filed != disposed || tumours != 2 * disposed))
        state.SkipWithError("a disposed abstract was not filed as a new tumour of its case");
    state.counters[bench::counterName("ms_per_disposition", engine)] =
        benchmark::Counter(totalMs, benchmark::Counter::kAvgIterations);
}
// A fixed iteration count keeps each run's use of cases known, so 25 runs fit the prepared cases.
QUENDLE_ENGINE_BENCHMARK(DisposeAsNewTumor, b->Unit(benchmark::kMillisecond)->Iterations(kDispositions));

} // namespace
