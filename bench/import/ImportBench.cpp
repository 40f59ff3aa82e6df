// Importing a generated NAACCR file of 10,000 abstracts into a generated registry of 50,000
// patients, on each engine, with matching and linkage at import on; a third of the abstracts belong to
// registered patients. Counters: abstracts_per_second; raw_insert_ratio, the import's time over
// the time of inserting the same rows into the same tables with prepared statements in one
// transaction; rss_growth_kb, the resident memory gained between record 1,000 and the end.
#include "main/core/CoreState.h"
#include "main/core/NextId.h"
#include "main/core/Today.h"
#include "main/import/NaaccrImport.h"
#include "main/linkage/LinkageSettings.h"
#include "main/strings/SorvaldLibrary.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/RecordFileGenerator.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/TestDatabase.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/DeliveredData.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/BenchEngines.h"
#include "testsupport/BenchSize.h"
#include "testsupport/DeliveredLayout.h"
#include "testsupport/SourcePath.h"

#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <unistd.h>

using namespace quendle;

namespace {

// The registry five times the file: every fifteenth registered patient makes up the file's
// third taken from it. Chunks divide the registry.
const int kRegistry = bench::sized(50000, 1000);
const int kImported = bench::sized(10000, 200);
const int kChunk = bench::sized(2000, 200);
// The record from which the memory growth is measured.
const int kRssFrom = kImported / 10;

// The generator draws surnames from a short list; a registry holds thousands. Each generated
// patient gets one of 1,600 made-up surnames (two syllables), so that the matcher's blocks are
// of a registry's size.
QString surname(std::uint32_t h)
{
    static const char* const first[] = {"AB", "BAR", "CAL", "DOR", "EV", "FAR", "GIL", "HAR", "IS", "JAN",
                                        "KEL", "LOR", "MAC", "NOR", "OL", "PER", "QUIN", "ROS", "SAL", "TOR",
                                        "UL", "VAN", "WIL", "YAR", "ZEL", "BRO", "CRA", "DRU", "FLE", "GRA",
                                        "HOL", "KIR", "LAN", "MOR", "NEW", "PAR", "RAD", "STE", "TAL", "WES"};
    static const char* const second[] = {"SON", "MAN", "TON", "LEY", "FORD", "WELL", "BERG", "STEIN", "WOOD", "HAM",
                                         "DEN", "RICK", "LAND", "MORE", "SEN", "OW", "INI", "ELLO", "AKI", "OVA",
                                         "ER", "ING", "AN", "AS", "EZ", "IS", "OT", "UM", "ANO", "ERT",
                                         "IGG", "OCK", "URN", "ASH", "EFF", "ILL", "OSS", "UTT", "ARD", "ENS"};
    h = h * 2654435761u;
    return QString::fromLatin1(first[(h >> 8) % 40]) + QString::fromLatin1(second[(h >> 20) % 40]);
}

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

struct Fixture {
    db::testkit::TestDatabase database;
    std::shared_ptr<db::Connection> conn = database.connect();
    std::shared_ptr<const dataobjects::NAACCRInfo> layout =
        std::make_shared<const dataobjects::NAACCRInfo>(testsupport::deliveredLayout());
    import::ImportSettings settings;
    QString path = database.tempPath() + QStringLiteral("/abstracts.txt");

    explicit Fixture(db::Engine engine) : database(engine)
    {
        setup::applySchema(*conn, QStringLiteral("main.sql"));
        setup::applySchema(*conn, QStringLiteral("main-rows.sql"));
        setup::createDeliveredCaseTables(*conn, testsupport::sourcePath(QStringLiteral("data")));
        linkage::readMatchingParameters(*conn, settings.matching);
        linkage::LoadConsolidationParameters(*conn, settings.linkage);
        settings.matchRun = true;
        settings.unattended = true;
        settings.userId = QStringLiteral("BEN");
        settings.projectFlags[1] = -1;

        QFile out(path);
        out.open(QIODevice::WriteOnly);
        auto field = [&](const dataobjects::testkit::GeneratedRecord& r, const char* name) {
            return db::textValue(r.values.at(layout->IndexOfField(QString::fromLatin1(name))).value_or(QString()));
        };
        qint64 patientId = 0, absRefId = 0;
        const int absStart = layout->FieldStart(layout->IndexOfField(QStringLiteral("AbsRefID")));
        const int lastIndex = layout->IndexOfField(QStringLiteral("LastName"));
        auto renamed = [&](QString text, const QString& last) {
            text.replace(layout->FieldStart(lastIndex) - 1, layout->FieldLength(lastIndex),
                         last.leftJustified(layout->FieldLength(lastIndex), QLatin1Char(' ')));
            return text;
        };
        auto addRecord = [&](QString text) {
            text.replace(absStart - 1, 10, QString::number(++absRefId).leftJustified(10, QLatin1Char(' ')));
            out.write(text.toLatin1());
            out.write("\r\n");
        };
        // The registry in chunks (one record per patient), a third of the file taken from it.
        db::Transaction tx(*conn);
        const QString insert = QStringLiteral(
            "INSERT INTO PATIENTS (PatientID, LastName, FirstName, MiddleName, BIRTHDATE, SEX, SOCSEC, SOUNDEX, NAMEX) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        int taken = 0;
        for (int chunk = 0; chunk * kChunk < kRegistry; ++chunk) {
            dataobjects::testkit::GeneratorOptions o;
            o.seed = std::uint32_t(1 + chunk);
            o.patients = kChunk;
            o.maxTumorsPerPatient = 1;
            o.otherFacilityRate = 0;
            const auto file = dataobjects::testkit::generateRecordFile(*layout, o);
            for (size_t i = 0; i < file.records.size(); ++i) {
                const auto& r = file.records[i];
                const QString last = surname(std::uint32_t(chunk * kChunk + r.patient));
                conn->execute(insert, {++patientId, last, field(r, "FirstName"), field(r, "MiddleName"),
                                       field(r, "BIRTHDATE"), field(r, "SEX"), field(r, "SOCSEC"),
                                       strings::GetSoundex(last), last});
                conn->execute(QStringLiteral("INSERT INTO PATIENTS_2 (PatientID) VALUES (?)"), {patientId});
                if (i % 15 == 0 && taken < kImported / 3) {
                    addRecord(renamed(r.text, last));
                    ++taken;
                }
            }
        }
        conn->execute(QStringLiteral("UPDATE BaseIDs SET BaseID = ? WHERE BaseIDName = 'Patients'"), {patientId});
        tx.commit();
        for (int chunk = 0; absRefId < kImported; ++chunk) {
            dataobjects::testkit::GeneratorOptions o;
            o.seed = std::uint32_t(1000 + chunk);
            o.patients = kChunk;
            for (const auto& r : dataobjects::testkit::generateRecordFile(*layout, o).records) {
                if (absRefId >= kImported)
                    break;
                addRecord(renamed(r.text, surname(std::uint32_t(7000000 + chunk * kChunk + r.patient))));
            }
        }
        out.close();
        conn->exec(QStringLiteral("ANALYZE"));
    }
};

// Moves the rows the import wrote out of their table and times inserting them again.
double rawInsertSeconds(db::Connection& conn, const QString& table, const QString& where)
{
    QStringList columns;
    std::vector<QVariantList> rows;
    {
        auto rs = db::Recordset::open(conn, "SELECT * FROM " + table + " WHERE " + where);
        for (int i = 0; i < rs.fieldCount(); ++i)
            columns << rs.fieldName(i);
        for (; !rs.eof(); rs.moveNext()) {
            QVariantList values;
            for (int i = 0; i < rs.fieldCount(); ++i)
                values << rs.value(i);
            rows.push_back(std::move(values));
        }
    }
    conn.execute("DELETE FROM " + table + " WHERE " + where);
    QElapsedTimer timer;
    timer.start();
    db::Transaction tx(conn);
    QSqlQuery q(conn.database());
    q.prepare("INSERT INTO " + table + " (" + columns.join(", ") + ") VALUES (" +
              QStringList(columns.size(), QStringLiteral("?")).join(", ") + ")");
    for (const QVariantList& values : rows) {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        q.exec();
    }
    tx.commit();
    return timer.nsecsElapsed() / 1e9;
}

// The program state an import runs in, over a fixture's registry.
struct ImportSession {
    explicit ImportSession(Fixture& f)
        : factory(f.conn, f.layout,
                  [c = f.conn](const QString& name) { return core::GetNextBaseIDOn(*c, name, {}); }),
          importer(*f.conn, factory, *f.layout, f.layout->Version(), prompter)
    {
        core::resetCoreState();
        core::coreState().gconMain = f.conn;
        ui::setPrompter(std::shared_ptr<ui::Prompter>(&prompter, [](ui::Prompter*) {}));
    }
    // The program's state lets go of the connection before the fixture closes it.
    ~ImportSession()
    {
        ui::setPrompter(nullptr);
        core::resetCoreState();
    }

    ui::ScriptedPrompter prompter;
    dataobjects::RecordObjectFactory factory;
    import::NaaccrImport importer;
};

// What is wrong with the rows an import of the fixture's file left (empty when nothing): an
// abstract in its three tables and a detail row for each record; a patient and a tumour, each in
// two tables, for each new case (the registry has no tumours); every record a new case or pending,
// the registry's third among the pending for patient linkage. One count per table.
QString unlandedRows(Fixture& f, const import::ImportOutcome& outcome)
{
    auto rows = [&](const char* table, const QString& where) {
        return f.conn->count(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(QLatin1String(table), where));
    };
    const QString all = QStringLiteral("1 = 1");
    const QString newPatients = QStringLiteral("PatientID > %1").arg(kRegistry);
    const linkage::ImportCounters& c = outcome.counters;
    QStringList wrong;
    if (outcome.totalRecords != kImported || outcome.processed != kImported)
        wrong << QStringLiteral("%1 of %2 records processed").arg(outcome.processed).arg(kImported);
    for (const char* table : {"ABSTRACTS", "ABSTRACTS_2", "ABSTRACTS_3", "ImportDetail"})
        if (const qint64 n = rows(table, all); n != kImported)
            wrong << QStringLiteral("%1 rows of %2").arg(n).arg(QLatin1String(table));
    for (const char* table : {"PATIENTS", "PATIENTS_2"})
        if (const qint64 n = rows(table, newPatients); n != outcome.newCases)
            wrong << QStringLiteral("%1 new rows of %2").arg(n).arg(QLatin1String(table));
    for (const char* table : {"MEDICALSUM", "MEDICALSUM_2"})
        if (const qint64 n = rows(table, all); n != outcome.newCases)
            wrong << QStringLiteral("%1 rows of %2").arg(n).arg(QLatin1String(table));
    if (outcome.newCases <= 0 || c.PendingPatientLinkage < kImported / 3 ||
        outcome.newCases + c.PendingPatientLinkage + c.PendingTumorSequence != kImported)
        wrong << QStringLiteral("%1 new cases, %2 pending for patient linkage and %3 for the sequence")
                     .arg(outcome.newCases)
                     .arg(c.PendingPatientLinkage)
                     .arg(c.PendingTumorSequence);
    if (wrong.isEmpty())
        return {};
    return QStringLiteral("the import's rows did not land as the file's %1 records make them: ").arg(kImported) +
        wrong.join(QStringLiteral("; "));
}

void ImportFile(benchmark::State& state, db::Engine engine)
{
    Fixture f(engine);
    ImportSession session(f);
    import::NaaccrImport& importer = session.importer;
    long rssAtFrom = 0;
    import::ImportObserver observer;
    observer.progress = [&](const import::ImportProgress& p) {
        if (p.current == kRssFrom)
            rssAtFrom = residentKb();
    };
    double seconds = 0;
    import::ImportOutcome outcome;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        outcome = importer.QndImportData(f.path, f.settings, observer);
        seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
    }
    const long rssEnd = residentKb();
    if (outcome.notImported) {
        state.SkipWithError(outcome.message.toStdString().c_str());
        return;
    }
    if (const QString wrong = unlandedRows(f, outcome); !wrong.isEmpty()) {
        state.SkipWithError(wrong.toStdString().c_str());
        return;
    }
    double raw = 0;
    const QString newPatients = QStringLiteral("PatientID > %1").arg(kRegistry);
    for (const char* table : {"PATIENTS", "PATIENTS_2"})
        raw += rawInsertSeconds(*f.conn, QString::fromLatin1(table), newPatients);
    for (const char* table : {"MEDICALSUM", "MEDICALSUM_2", "ABSTRACTS", "ABSTRACTS_2", "ABSTRACTS_3", "ImportDetail"})
        raw += rawInsertSeconds(*f.conn, QString::fromLatin1(table), QStringLiteral("1 = 1"));
    auto counter = [&](const char* name, double value) { state.counters[bench::counterName(name, engine)] = value; };
    counter("abstracts_per_second", outcome.processed / seconds);
    counter("raw_insert_ratio", raw > 0 ? seconds / raw : 0);
    counter("rss_growth_kb", double(rssEnd - rssAtFrom));
    counter("rss_kb", double(rssEnd));
    counter("new_cases", outcome.newCases);
    counter("pending_patient_linkage", outcome.counters.PendingPatientLinkage);
}
QUENDLE_ENGINE_BENCHMARK(ImportFile, b->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond));

} // namespace
