// The import-time linkage run on SQLite: one incoming abstract of a patient with three filed
// abstracts, linked by the logic engine over the delivered linkage rules, consolidated (the
// engine's consolidation scripted), staged and edited through the replaceable calls, and saved,
// inside the import's transaction.
#include "logic_engine/interface/Fennick.h"
#include "logic_engine/interface/LinkageEngine.h"
#include "main/core/CoreState.h"
#include "main/core/RecordLayout.h"
#include "main/core/Today.h"
#include "main/linkage/LinkageCalls.h"
#include "main/linkage/LinkageRun.h"
#include "main/linkage/LogicEngineCalls.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/TestDatabase.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace quendle;

namespace {

constexpr int kCases = 200;

// Links through the engine; consolidates as a scripted engine would (every field kept).
class LinkingEngine : public fennick::IFennick {
public:
    // Only the disposition outputs and the tumour's DxConf are written, and the other inputs are
    // ignored. The tumour disposition text set here is the text ImportTimeRun's final check
    // expects in outputs.Disposition. The patient is set to be left unchanged.
    Variant Consolidate(std::int64_t, dataobjects::Patient&, dataobjects::Tumor& tumor, dataobjects::Abstracts&,
                        db::Recordset&, const dataobjects::NAACCRInfo&, QString& tumorDisposition,
                        QString& patientDisposition, std::int64_t& logId, std::int64_t&) override
    {
        tumor.SetField(QStringLiteral("DxConf"), QStringLiteral("2"));
        tumorDisposition = QStringLiteral("0=Update Database");
        patientDisposition = QStringLiteral("1=Do Not Update Database");
        logId = 1;
        return {};
    }
};

// Members are built in declaration order, so database exists before conn and rules are opened from
// it. The rules connection is a second SQLite database beside the main one. The temporary
// directory outlives both, because it is declared first and so destroyed last.
struct Fixture {
    QTemporaryDir dir;
    db::testkit::TestDatabase database{db::Engine::SQLite};
    std::shared_ptr<db::Connection> conn = database.connect();
    std::shared_ptr<db::Connection> rules = db::Connection::connect(database.extraDatabase(QStringLiteral("rules")));
    std::shared_ptr<dataobjects::NAACCRInfo> layout;
    // Held as a shared pointer so that the prompter handed to the program is the one whose
    // messages() the final check reads.
    std::shared_ptr<ui::ScriptedPrompter> prompts = std::make_shared<ui::ScriptedPrompter>();

    Fixture()
    {
        setup::applySchema(*conn, QStringLiteral("main.sql"));
        setup::applySchema(*conn, QStringLiteral("main-rows.sql"));
        // This starts the MedicalSum counter well above the tumour IDs 1001 to 1200 that the loop
        // below writes.
        conn->execute(QStringLiteral("INSERT INTO BaseIDs (BaseIDName, BaseID) VALUES ('MedicalSum', 900000)"));
        // The layout is built before createCaseTables, which takes it to make the case tables, so
        // the three unpositioned date items get columns too.
        layout = std::make_shared<dataobjects::NAACCRInfo>(dataobjects::testkit::smallLayout()
                                                               .unpositioned(9150, QStringLiteral("DateFacUpdated"))
                                                               .unpositioned(9160, QStringLiteral("DateTumUpdated"))
                                                               .tumor(1)
                                                               .unpositioned(9180, QStringLiteral("DtTumorRecAvail"))
                                                               .tumor(1)
                                                               .build());
        dataobjects::createCaseTables(*conn, *layout);
        // The default custom logic script is written into the temporary directory and loaded into
        // the rules database from there. gstrAppPath below points at the same directory.
        const QString script = dir.filePath(QStringLiteral("FennickLogic.lua"));
        QFile f(script);
        if (f.open(QIODevice::WriteOnly))
            f.write(setup::defaultCustomLogicScript());
        f.close();
        setup::createLinkageDatabase(*rules, script);

        // The program's globals are pointed at this database, rules and layout before
        // core::RecordFactory() is fetched below, so the factory starts only after the state is
        // set.
        auto& s = core::coreState();
        s.gconMain = conn;
        s.gconLinkageRules = rules;
        s.gobjLayout = layout;
        s.gstrUserID = QStringLiteral("AB ");
        s.gstrAppPath = dir.path();
        // A fixed today keeps any date the run stamps the same from run to run.
        core::SetTodayForTesting(QDate(2026, 3, 4));
        ui::setPrompter(prompts);
        // These are replaceable calls. Each request for an engine gets a new LinkingEngine,
        // staging reports no result, and edits report 0.
        linkage::setFennickFactory([] { return std::make_unique<LinkingEngine>(); });
        linkage::setStagingCall([](QString&, dataobjects::Tumor&) { return linkage::StagingResult{false, {}}; });
        linkage::setEditsCall([](const linkage::EditsSubject&) { return std::optional<std::int32_t>(0); });
        linkage::linkageSettings().gblnConsolidateDuringImport = true;
        linkage::linkageSettings().gblnVoidDuplicateAbstract = true;

        dataobjects::RecordObjectFactory& factory = core::RecordFactory();
        // All 200 cases are written in one transaction and committed once.
        db::Transaction tx(*conn);
        for (int c = 1; c <= kCases; ++c) {
            const qint64 patient = c;
            const qint64 tumour = 1000 + c;
            auto p = factory.GetPatient(-1);
            p->AddNew(patient);
            p->SetDisplayValues(false);
            p->SetField(QStringLiteral("LastName"), QStringLiteral("DOE"));
            p->SetField(QStringLiteral("FirstName"), QStringLiteral("JANE"));
            p->SetField(QStringLiteral("MiddleName"), QStringLiteral("Q"));
            p->Update();
            auto t = factory.GetTumors(-1, -1);
            t->AddNew(tumour);
            t->SetDisplayValues(false);
            t->SetField(QStringLiteral("PatientID"), QString::number(patient));
            setTumourFields(*t);
            t->SetField(QStringLiteral("SeqNumCentr"), QStringLiteral("00"));
            t->Update();
            // Patient c gets abstracts c*10 to c*10+3; patient 7, for example, gets 70 to 73
            // beside tumour 1007. The first three are filed to the tumour with Status1 101. The
            // last (k == 3) is the incoming one, with MedRefID 0 and Status1 99. Each abstract
            // gets its own RepHosp: k = 3 gives "0000000103".
            for (int k = 0; k < 4; ++k) {
                auto a = factory.GetAbstracts(-1, -1, -1);
                a->AddNew(patient * 10 + k);
                a->SetDisplayValues(false);
                a->SetField(QStringLiteral("PatientID"), QString::number(patient));
                setTumourFields(*a);
                const bool incoming = k == 3;
                a->SetField(QStringLiteral("MedRefID"), QString::number(incoming ? 0 : tumour));
                a->SetField(QStringLiteral("SeqNumCentr"), QStringLiteral("00"));
                a->SetField(QStringLiteral("Status1"), QString::number(incoming ? 99 : 101));
                a->SetField(QStringLiteral("Status2"), QStringLiteral("0"));
                a->SetField(QStringLiteral("RepHosp"), QStringLiteral("00000001%1").arg(k, 2, 10, QLatin1Char('0')));
                a->Update();
            }
        }
        tx.commit();
        // The planner statistics are refreshed once the rows are committed.
        conn->exec(QStringLiteral("ANALYZE"));
    }

    // The same site, histology, behaviour, diagnosis date and laterality go on the tumour and on
    // every abstract, so the incoming abstract describes the filed tumour.
    static void setTumourFields(dataobjects::RecordObject& r)
    {
        r.SetField(QStringLiteral("PSite"), QStringLiteral("C504"));
        r.SetField(QStringLiteral("HistTypeICDO3"), QStringLiteral("8500"));
        r.SetField(QStringLiteral("BehaviorICDO3"), QStringLiteral("3"));
        r.SetField(QStringLiteral("DxDate"), QStringLiteral("20190301"));
        r.SetField(QStringLiteral("Laterality"), QStringLiteral("1"));
    }
};

// As a function-local static, the fixture is built on the first call only and shared by every
// later run of the benchmark.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void ImportTimeRun(benchmark::State& state)
{
    Fixture& f = fixture();
    dataobjects::RecordObjectFactory& factory = core::RecordFactory();
    linkage::ImportCounters counters;
    std::int64_t n = 0;
    qint64 patient = 0;
    linkage::LinkageOutputs outputs;
    for (auto _ : state) {
        // Patients are taken in turn: n = 0 takes patient 1, n = 199 takes patient 200, and n =
        // 200 takes patient 1 again. This works because each run's changes are rolled back.
        patient = 1 + n % kCases;
        ++n;
        // The import's file transaction, undone afterwards so that every case stays as it was.
        auto tx = std::make_unique<db::Transaction>(*f.conn);
        auto abstract = factory.GetAbstracts(patient * 10 + 3, -1, -1);
        // Outputs are cleared each time, so the check after the loop sees only the last run's
        // outputs. The counters, by contrast, add up over all runs.
        outputs = {};
        linkage::ExecuteFennick(*abstract, outputs, counters, {true});
        benchmark::DoNotOptimize(outputs);
        // Destroying the uncommitted transaction undoes the run. The timer is paused so the undo
        // is not counted.
        state.PauseTiming();
        tx.reset();
        state.ResumeTiming();
    }
    // Each incoming abstract is its patient's one tumour: linked to it, consolidated as scripted and
    // filed, with nothing to ask.
    if (outputs.MedRefID != 1000 + patient || outputs.Disposition != QStringLiteral("0=Update Database") ||
        counters.DisposedAtImport != n || counters.PendingTumorLinkage != 0 || !f.prompts->messages().empty())
        state.SkipWithError("an abstract was not linked to its patient's tumour and filed");
    // Dividing iterations by 1000, then taking the rate and inverting it, gives milliseconds per
    // run. For example, 500 runs in 2 s give 0.5, a rate of 0.25 per second, and an inverse of 4,
    // which is 4 ms each.
    state.counters["ms_import_time_run"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pending_linkage"] = benchmark::Counter(static_cast<double>(counters.PendingTumorLinkage));
    state.counters["messages"] = benchmark::Counter(static_cast<double>(f.prompts->messages().size()));
    // This is the share of runs whose abstract was filed at import; it is 1 when every run filed
    // its abstract.
    state.counters["filed"] = benchmark::Counter(static_cast<double>(counters.DisposedAtImport) /
                                                 static_cast<double>(n));
}
BENCHMARK(ImportTimeRun)->Unit(benchmark::kMillisecond);

} // namespace
