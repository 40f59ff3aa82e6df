// The program-side edit run over stored abstracts (record text made from the record objects, the
// run, the messages read) against the engine's own batch over the same record texts, both with
// the default abstract configuration, empty fields not skipped, in one run. Every tenth abstract
// lacks its sex, which the configuration's set requires: the messages each run counts show that
// the edits ran.
#include <benchmark/benchmark.h>

#include "main/core/CoreState.h"
#include "main/edits/BatchEditsRun.h"
#include "main/edits/EditConfigStore.h"
#include "main/edits/EditRun.h"
#include "main/edits/EditState.h"
#include "main/edits/EditsStartup.h"
#include "main/edits/TrelkaLibrary.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/LayoutCsv.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/BenchKeep.h"
#include "testsupport/BenchSize.h"
#include "testsupport/SourcePath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace quendle;

namespace {

const int kRecords = bench::sized(10000, 500);
constexpr int kSexItem = 220;

// A main database with kRecords generated abstracts, and the engine started on the demo metafile
// with the default abstract configuration loaded, empty fields not skipped: its set, the required
// items, then gives one message for each abstract without a sex, and none for the others.
struct Registry {
    QTemporaryDir dir;
    std::shared_ptr<db::Connection> conn;
    std::shared_ptr<dataobjects::NAACCRInfo> layout;
    edits::TrelkaLibrary engine{{QStringLiteral(QUENDLE_TRELKA_DIR)}, false};
    ui::ScriptedPrompter prompter;
    std::unique_ptr<dataobjects::RecordObjectFactory> factory;
    std::unique_ptr<dataobjects::Abstracts> abstracts;
    std::vector<QByteArray> texts; // the same records as the engine takes them
    std::int64_t withoutSex = 0;   // the stored abstracts whose sex is blank

    Registry()
    {
        const QString source = testsupport::sourcePath("data/layout/");
        layout = std::make_shared<dataobjects::NAACCRInfo>(dataobjects::NAACCRInfo::load(
            dataobjects::readLayoutCsv(source + "layout.csv"), dataobjects::readLayoutSettingsCsv(source + "layout-settings.csv")));
        db::Connection::OpenOptions create;
        create.createIfMissing = true;
        conn = db::Connection::connect("Driver=SQLite;Database=" + QDir(dir.path()).filePath("main.sqlite"), create);
        setup::createMainDatabase(*conn, "benchpw");
        dataobjects::createCaseTables(*conn, *layout);
        factory = std::make_unique<dataobjects::RecordObjectFactory>(conn, layout);
        store();
        dataobjects::Criteria all;
        all.conditions.push_back(dataobjects::Criterion::equal(QStringLiteral("Status2"), QStringLiteral("0")));
        abstracts = factory->GetAbstracts(-1, -1, -1, all);
        for (abstracts->MoveFirst(); !abstracts->IsEOF(); abstracts->MoveNext())
            texts.push_back(text::EncodeWindows1252(factory->AbstractBuffer(*abstracts)));

        // Skipped, an empty field would pass the edit that requires it.
        conn->execute("UPDATE preferences SET SkipEmpty = 0 WHERE BxAbstractDefault <> 0");
        core::CoreState& core = core::coreState();
        core.gconMain = conn;
        core.gobjLayout = layout;
        core.giLayoutFieldCount = layout->FieldCount();
        core.gstrEditsLayout = layout->EditsLayout();
        core.gstrAltEditsLayout = layout->AltEditsLayout();
        if (!edits::InitEdits(prompter, engine, QStringLiteral(QUENDLE_DEMO_METAFILE), core.gstrEditsLayout) ||
            !edits::FillConfig(prompter, engine, *conn, edits::editState().gstrAbstractConfig))
            std::abort();
    }

    // The generated abstracts through the record objects, in one transaction.
    void store()
    {
        dataobjects::testkit::GeneratorOptions options;
        options.patients = kRecords / 2;
        options.withTexts = false;
        options.fillPatientId = true; // required too
        const auto file = dataobjects::testkit::generateRecordFile(*layout, options);
        const int absRefId = layout->IndexOfField("AbsRefID");
        db::atomically(*conn, [&] {
            auto a = factory->GetAbstracts(-1, -1, -1);
            a->SetDisplayValues(false);
            std::int64_t key = 0;
            for (const auto& rec : file.records) {
                if (key == kRecords)
                    break;
                a->AddNew(++key);
                for (int i = 1; i <= layout->FieldCount(); ++i)
                    if (i != absRefId && a->IsOwnField(i) && !layout->IsTextField(i))
                        a->SetField(i, rec.values.at(i));
                a->SetField("Status2", QStringLiteral("0"));
                if (key % 10 == 0) {
                    a->SetField("SEX", QString());
                    ++withoutSex;
                }
                a->Update();
            }
        });
    }
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

// The engine alone: each record text put into the main record and the set run over it.
static void EngineBatchOverRecordTexts(benchmark::State& state)
{
    Registry& r = registry();
    const edits::EditState& s = edits::editState();
    std::int64_t messages = 0, refused = 0;
    for (auto _ : state) {
        for (const QByteArray& t : r.texts) {
            refused += r.engine.UpdateRecord(s.glngMainRecord, t) != 0;
            std::int32_t count = 0;
            refused += r.engine.RunBatch(s.glngEditSetHandle, s.glngEditFlags, &count) != 0;
            messages += count;
        }
    }
    if (s.glngEditCount <= 0 || r.texts.size() != std::size_t(kRecords) || refused != 0)
        state.SkipWithError("the engine refused a record or a run, or its set has no edits");
    else if (r.withoutSex == 0 || messages != state.iterations() * r.withoutSex)
        state.SkipWithError("the edits did not give one message for each abstract without a sex");
    const double records = double(state.iterations()) * double(r.texts.size());
    state.counters["edits_run_bench"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
    state.counters["messages/record"] = double(messages) / records;
}
BENCHMARK(EngineBatchOverRecordTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

// The program-side call: the record text from the record objects, the run with the record's
// options applied, every message read with its fields.
static void ProgramRunOverStoredAbstracts(benchmark::State& state)
{
    Registry& r = registry();
    std::int64_t messages = 0, failed = 0;
    for (auto _ : state) {
        for (r.abstracts->MoveFirst(); !r.abstracts->IsEOF(); r.abstracts->MoveNext()) {
            const edits::EditRunResult result = edits::RunAbstractEdits(r.engine, *r.layout, *r.factory, *r.abstracts);
            if (result)
                messages += *result;
            else
                ++failed;
        }
    }
    if (failed != 0)
        state.SkipWithError("the program's run failed for a stored abstract");
    else if (r.withoutSex == 0 || messages != state.iterations() * r.withoutSex)
        state.SkipWithError("the edits did not give one message for each abstract without a sex");
    const double records = double(state.iterations()) * double(r.texts.size());
    state.counters["edit_records_per_second"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
    state.counters["messages/record"] = double(messages) / records;
    state.counters["failed_runs"] = double(failed);
}
BENCHMARK(ProgramRunOverStoredAbstracts)->Unit(benchmark::kMillisecond)->Iterations(3);

// The part of the program-side call that is not the edits': the record bytes alone, as far as
// the run reads them.
static void RecordBytesFromTheRecordObjects(benchmark::State& state)
{
    Registry& r = registry();
    const int length = edits::recordFieldPlan(r.engine, *r.layout).runLength;
    std::int64_t bytes = 0;
    for (auto _ : state)
        for (r.abstracts->MoveFirst(); !r.abstracts->IsEOF(); r.abstracts->MoveNext())
            bytes += r.factory->AbstractBytes(*r.abstracts, length).bytes.size();
    bench::keep(bytes);
    // Each record's bytes as far as the run reads them.
    if (length <= 0 || bytes != std::int64_t(state.iterations()) * kRecords * length)
        state.SkipWithError("a record's bytes were not made to the length the run reads");
    state.counters["records_per_second"] =
        benchmark::Counter(double(state.iterations()) * double(r.texts.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(RecordBytesFromTheRecordObjects)->Unit(benchmark::kMillisecond)->Iterations(3);

// Our batch runner over a NAACCR file of the same records: read, edited and reported, with no
// database work per record.
static void BatchRunnerOverAFile(benchmark::State& state)
{
    Registry& r = registry();
    // An engine of its own: the runner opens the metafile as a separate program would.
    static QTemporaryDir engineDir;
    const QString library = QDir(engineDir.path()).filePath(edits::TrelkaLibrary::kFileName);
    if (!QFile::exists(library) &&
        !QFile::copy(QDir(QStringLiteral(QUENDLE_TRELKA_DIR)).filePath(edits::TrelkaLibrary::kFileName), library))
        std::abort();
    static edits::TrelkaLibrary engine{{engineDir.path()}, false};

    const int length = r.layout->RecordLength(1);
    edits::BatchSettings settings;
    settings.metafile = QStringLiteral(QUENDLE_DEMO_METAFILE);
    settings.layout = r.layout->EditsLayout();
    settings.editSet = edits::editState().gstrEditSetName;
    settings.flags = edits::editState().glngEditFlags;
    settings.input = QDir(r.dir.path()).filePath("records.txt");
    settings.recordLength = length;
    settings.report = QDir(r.dir.path()).filePath("report.txt");
    {
        QFile file(settings.input);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        for (const QByteArray& t : r.texts)
            file.write(t.left(length).leftJustified(length, ' ') + "\r\n");
    }
    static edits::BatchEditsSession session(engine);
    static const bool opened = (session.open(settings), true);
    (void)opened;
    std::int64_t records = 0, withMessages = 0, messages = 0;
    for (auto _ : state) {
        const edits::BatchSummary summary = session.run(settings);
        records += summary.records;
        withMessages += summary.recordsWithMessages;
        messages += summary.messages;
    }
    if (records != std::int64_t(state.iterations()) * kRecords)
        state.SkipWithError("the runner did not read every record of the file");
    else if (r.withoutSex == 0 || withMessages != state.iterations() * r.withoutSex ||
             messages != state.iterations() * r.withoutSex)
        state.SkipWithError("the edits did not give one message for each abstract without a sex");
    state.counters["batch_records_per_second"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
    state.counters["messages/record"] = records ? double(messages) / double(records) : 0.0;
}
BENCHMARK(BatchRunnerOverAFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The value panel's check of one changed value: the single-field edits of that field over each
// stored abstract's record text; two required fields, the sex (one message for each abstract
// without it) and the patient ID (which every abstract has).
static void SingleFieldCheckPerValue(benchmark::State& state)
{
    Registry& r = registry();
    const int field = r.layout->IndexOfItem(int(state.range(0)));
    std::vector<QString> records;
    for (r.abstracts->MoveFirst(); !r.abstracts->IsEOF(); r.abstracts->MoveNext())
        records.push_back(r.factory->AbstractBuffer(*r.abstracts));
    std::int64_t messages = 0, failed = 0;
    for (auto _ : state) {
        for (const QString& record : records) {
            const edits::EditRunResult result = edits::RunSingleFieldEdits(r.engine, *r.layout, field, record);
            if (result)
                messages += *result;
            else
                ++failed;
        }
    }
    const std::int64_t lacking = state.range(0) == kSexItem ? r.withoutSex : 0;
    if (records.size() != std::size_t(kRecords) || failed != 0)
        state.SkipWithError("the single-field run failed for a record");
    else if (r.withoutSex == 0 || messages != state.iterations() * lacking)
        state.SkipWithError("the field's edits did not give one message for each abstract that lacks it");
    const double checks = double(state.iterations()) * double(records.size());
    state.counters["checks_per_second"] = benchmark::Counter(checks, benchmark::Counter::kIsRate);
    state.counters["messages/check"] = double(messages) / checks;
    state.counters["failed_runs"] = double(failed);
}
BENCHMARK(SingleFieldCheckPerValue)->Arg(kSexItem)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);
