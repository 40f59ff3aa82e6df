#include "setup/lib/DeliveredData.h"

#include "setup/lib/ValidationData.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/LayoutCsv.h"
#include "platform/dataobjects/LayoutDatabase.h"
#include "platform/db/Connection.h"
#include "platform/db/Identifier.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <vector>

namespace quendle::setup {

namespace {

QString& overrideFolder()
{
    static QString folder;
    return folder;
}

QString& overrideMetafile()
{
    static QString path;
    return path;
}

bool holdsData(const QString& folder)
{
    const QDir d(folder);
    return !folder.isEmpty() && QFileInfo::exists(d.filePath("layout/layout.csv")) &&
           QFileInfo::exists(d.filePath("layout/layout-settings.csv")) &&
           QFileInfo::exists(d.filePath("validation/schema.sql"));
}

dataobjects::NAACCRInfo deliveredLayout(const QString& dataFolder)
{
    return dataobjects::readLayoutFolder(QDir(dataFolder).filePath("layout"));
}

} // namespace

void setDeliveredDataFolder(const QString& folder) { overrideFolder() = folder; }

QString deliveredDataFolder()
{
    QStringList candidates;
    if (!overrideFolder().isEmpty())
        candidates << overrideFolder();
    else if (!qEnvironmentVariable("QUENDLE_DATA_DIR").isEmpty())
        candidates << qEnvironmentVariable("QUENDLE_DATA_DIR");
    else {
        if (QCoreApplication::instance()) {
            const QDir app(QCoreApplication::applicationDirPath());
            candidates << app.filePath("data") << app.filePath("../share/quendle/data");
        }
#ifdef QUENDLE_SOURCE_DATA_DIR
        candidates << QStringLiteral(QUENDLE_SOURCE_DATA_DIR);
#endif
    }
    for (const QString& c : candidates)
        if (holdsData(c))
            return QFileInfo(c).absoluteFilePath();
    throw AppError(53, "QuendleSetup",
                   "The delivered data (layout/ and validation/) was not found in: " + candidates.join(", ") +
                       ". Give its folder with --data-dir.");
}

void setDeliveredEditsMetafile(const QString& path) { overrideMetafile() = path; }

QString deliveredEditsMetafile()
{
    QStringList candidates;
    if (!overrideMetafile().isEmpty())
        return QFileInfo::exists(overrideMetafile()) ? QFileInfo(overrideMetafile()).absoluteFilePath() : QString();
    if (QCoreApplication::instance())
        candidates << QDir(QCoreApplication::applicationDirPath()).filePath("QuendleDemo.rmf");
#ifdef QUENDLE_DEMO_METAFILE
    candidates << QStringLiteral(QUENDLE_DEMO_METAFILE);
#endif
    for (const QString& c : candidates)
        if (QFileInfo(c).isFile())
            return QFileInfo(c).absoluteFilePath();
    return {};
}

QString editsMetafileName(const QString& dataFolder)
{
    const QString stored = deliveredLayout(dataFolder).EditsMetafile();
    const qsizetype cut = std::max(stored.lastIndexOf(QLatin1Char('\\')), stored.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? stored : stored.mid(cut + 1);
}

QString installEditsMetafile(const QString& registryFolder, const QString& dataFolder)
{
    const QString source = deliveredEditsMetafile();
    if (source.isEmpty())
        throw AppError(53, "QuendleSetup", "The edits metafile to install was not found. Give it with --metafile.");
    const QString name = editsMetafileName(dataFolder);
    if (name.isEmpty() || name == "." || name == "..")
        throw AppError(5, "QuendleSetup", "The layout settings name no edits metafile.");
    const QDir edits(QDir(registryFolder).filePath("edits"));
    if (!edits.exists() && !QDir().mkpath(edits.path()))
        throw AppError(75, "QuendleSetup", "Could not make the folder " + edits.path());
    const QString target = edits.filePath(name);
    if (QFileInfo::exists(target) && !QFile::remove(target))
        throw AppError(75, "QuendleSetup", "Could not replace " + target);
    if (!QFile::copy(source, target))
        throw AppError(75, "QuendleSetup", "Could not copy the edits metafile " + source + " to " + target);
    return target;
}

void loadDeliveredLayout(db::Connection& control, const QString& dataFolder)
{
    const QDir d(dataFolder);
    const auto rows = dataobjects::readLayoutCsv(d.filePath("layout/layout.csv"));
    const auto settings = dataobjects::readLayoutSettingsCsv(d.filePath("layout/layout-settings.csv"));
    dataobjects::NAACCRInfo::load(rows, settings); // refuses a layout that fails its checks
    db::atomically(control, [&] { dataobjects::writeLayoutTables(control, rows, settings); });
}

void createDeliveredCaseTables(db::Connection& main, const QString& dataFolder)
{
    const dataobjects::NAACCRInfo info = deliveredLayout(dataFolder);
    db::atomically(main, [&] {
        dataobjects::createCaseTables(main, info);
        createMatchingIndexes(main);
        const QString insert =
            main.dialect().insertIgnore("BaseIDs", {"BaseIDName", "BaseID"}, {"BaseIDName"});
        for (const char* counter : {"Patients", "MedicalSum", "Abstracts", "ImportLog"})
            main.execute(insert, {QString::fromLatin1(counter), 0});
        seedBuiltInExtractFields(main, info);
    });
}

void seedBuiltInExtractFields(db::Connection& main, const dataobjects::NAACCRInfo& info)
{
    if (!main.tableExists("ExtractFields") ||
        main.count("SELECT 1 FROM ExtractFields WHERE ExtractId BETWEEN 1 AND 5") > 0)
        return;
    QSqlQuery q(main.database());
    if (!q.prepare("INSERT INTO ExtractFields (ExtractId, Field, Seq, OrderBY) VALUES (?, ?, ?, 0)"))
        main.fail(q.lastError());
    // First the items that identify a record to its reader, which the extract fills from its
    // dialog (they lie in no case table); then every item of the consolidated record with a place
    // in it. The writers cut each record type to its own length.
    std::vector<int> items;
    for (const char* name : kExtractIdentifyingFields) {
        const int i = info.IndexOfField(QString::fromLatin1(name));
        if (i <= 0 || info.FieldStart(i) <= 0 || info.FieldLength(i) <= 0)
            throw AppError(5, "QuendleSetup", QStringLiteral("The record layout places no item %1.").arg(name));
        items.push_back(i);
    }
    std::sort(items.begin(), items.end(), [&](int a, int b) { return info.FieldStart(a) < info.FieldStart(b); });
    for (int i = 1; i <= info.FieldCount(); ++i)
        if (info.FieldStart(i) > 0 && info.FieldLength(i) > 0 && info.ItemNumber(i) > 0 &&
            (info.IsPatientField(i) || info.IsTumorField(i)))
            items.push_back(i);
    for (int extract = 1; extract <= 5; ++extract) {
        int seq = 0;
        for (int i : items) {
            q.bindValue(0, extract);
            q.bindValue(1, info.ItemNumber(i));
            q.bindValue(2, ++seq);
            if (!q.exec())
                main.fail(q.lastError());
        }
    }
}

void createMatchingIndexes(db::Connection& main)
{
    if (!main.tableExists("tblMatchingParameters") || !main.tableExists("PATIENTS"))
        return;
    QSet<QString> columns;
    for (const QString& c : main.columns("PATIENTS"))
        columns.insert(c.toUpper());
    QSqlQuery q = main.exec("SELECT FieldName, AliasName, ExactMatch FROM tblMatchingParameters WHERE ignore <> 1");
    QStringList blocking, compared;
    while (q.next()) {
        for (int k = 0; k < 2; ++k) {
            const QString field = q.value(k).toString().trimmed().toUpper();
            if (!columns.contains(field))
                continue;
            if (k == 0 && q.value(2).toInt() == 1 && !blocking.contains(field))
                blocking << field;
            if (!compared.contains(field))
                compared << field;
        }
    }
    // Each blocking index also holds the compared columns, so that the matcher reads its
    // candidates from the index alone.
    for (const QString& field : blocking) {
        QStringList indexed{db::checkedIdentifier(field)};
        for (const QString& c : compared)
            if (c != field)
                indexed << db::checkedIdentifier(c);
        indexed << "PatientID";
        if (indexed.size() > 16)
            indexed = QStringList{db::checkedIdentifier(field)};
        main.exec("CREATE INDEX IF NOT EXISTS PATIENTS_MATCH_" + indexed.first() + " ON PATIENTS (" +
                  indexed.join(", ") + ")");
    }
}

void loadDeliveredValidationData(db::Connection& catvals, const QString& dataFolder)
{
    reference::ValidationData data;
    QString error;
    if (!data.loadFolder(QDir(dataFolder).filePath("validation"), &error))
        throw AppError(5, "QuendleSetup", "The validation-code data cannot be read: " + error);
    db::atomically(catvals, [&] {
        for (const QString& statement : data.schemaStatements())
            catvals.exec(statement);
        for (const reference::ValidationTable& table : data.tables()) {
            const QString sql = reference::ValidationData::insertStatement(table);
            if (sql.isEmpty())
                throw AppError(5, "QuendleSetup", "The validation table " + table.name + " has an unusable name.");
            // One prepared statement per table: thousands of rows.
            QSqlQuery q(catvals.database());
            if (!q.prepare(sql))
                catvals.fail(q.lastError());
            for (const QStringList& row : table.rows) {
                for (int c = 0; c < row.size(); ++c)
                    q.bindValue(c, reference::ValidationData::bindValue(row[c]));
                if (!q.exec())
                    catvals.fail(q.lastError());
            }
        }
    });
}

void applyDeliveredData(const QString& databaseKey, db::Connection& connection)
{
    if (databaseKey == "Main")
        createDeliveredCaseTables(connection, deliveredDataFolder());
    else if (databaseKey == "Control")
        loadDeliveredLayout(connection, deliveredDataFolder());
    else if (databaseKey == "Catvals")
        loadDeliveredValidationData(connection, deliveredDataFolder());
}

} // namespace quendle::setup
