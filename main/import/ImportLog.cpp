/*
 * Keeps the IMPORTLOG table, one row per imported file. AddImportLogRow inserts the row when a
 * file's import starts; LogImported, LogRefused, LogFailed or LogMessage later fill in its result
 * by IMPORTID through updateRow. MarkInterruptedImports finds rows that got neither a message nor
 * an imported count and stamps each with a note, all in one transaction.
 */
#include "main/import/ImportLog.h"

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QSqlQuery>
#include <utility>
#include <vector>

namespace quendle::import {

namespace {

QVariant now()
{
    return QDateTime::currentDateTime();
}

// The import id is appended last so it binds to the WHERE placeholder after all SET placeholders.
void updateRow(db::Connection& main, std::int64_t importId, const QString& assignments, QVariantList params)
{
    params << QVariant::fromValue<qint64>(importId);
    main.execute("UPDATE IMPORTLOG SET " + assignments + " WHERE IMPORTID = ?", params);
}

// These columns bind by position, so their order must match countValues.
const char* kCountColumns = "DisposedAtImport = ?, NewTumors = ?, NewFacilities = ?, PendingTumorLinkage = ?, "
                            "PendingConsolidation = ?, PendingTumorSequence = ?, PendingTumorSequence_newtumor = ?, "
                            "PendingPatientLinkage = ?, PendingDuplicate = ?, PendingEdit = ?";

QVariantList countValues(const ImportCounters& c)
{
    return {c.DisposedAtImport,     c.NewTumors,           c.NewFacilities,
            c.PendingTumorLinkage,  c.PendingConsolidation, c.PendingTumorSequence,
            c.PendingTumorSequence_newtumor, c.PendingPatientLinkage, c.PendingDuplicate,
            c.PendingEdit};
}

// DATEIMPORTED as stored: a timestamp, or on SQLite its text with a "T" or a blank before the time.
QDateTime startTime(const QVariant& stored)
{
    if (stored.isNull())
        return {};
    if (stored.metaType().id() == QMetaType::QDateTime)
        return stored.toDateTime();
    // Example: stored text with a blank between date and time becomes the ISO form with a T; text
    // that still does not parse gives an invalid time, which MarkInterruptedImports reports as
    // unknown.
    return QDateTime::fromString(stored.toString().trimmed().replace(u' ', u'T'), Qt::ISODateWithMs);
}

} // namespace

void AddImportLogRow(db::Connection& main, const ImportLogStart& row)
{
    // MATCHRUN is stored as -1 for true and 0 for false; ABSIMPORTED and Message are not written,
    // which is what MarkInterruptedImports later looks for.
    main.execute("INSERT INTO IMPORTLOG (IMPORTID, FILENAME, ABSCOUNT, AUTHID, MATCHRUN, DATEIMPORTED) "
                 "VALUES (?, ?, ?, ?, ?, ?)",
                 {QVariant::fromValue<qint64>(row.importId), db::textValue(row.fileName), row.absCount,
                  db::textValue(row.authId), row.matchRun ? -1 : 0, now()});
}

void LogImported(db::Connection& main, std::int64_t importId, std::int32_t absCount, const QString& message,
                 std::int32_t processed, std::int32_t newCases, const QString& caseIds, const ImportCounters& counters)
{
    // ABSVOIDED is always 0 here; PendingCS follows the ten count columns, then the time.
    QVariantList params{absCount, db::textValue(message), processed, 0, newCases, db::textValue(caseIds)};
    params << countValues(counters) << counters.PendingCS << now();
    updateRow(main, importId,
              QStringLiteral("ABSCOUNT = ?, Message = ?, ABSIMPORTED = ?, ABSVOIDED = ?, NEWCASECOUNT = ?, "
                             "CASEIDS = ?, ") +
                  kCountColumns + ", PendingCS = ?, DATEIMPORTED = ?",
              params);
}

void LogRefused(db::Connection& main, std::int64_t importId, std::int32_t absCount, const QString& message)
{
    QVariantList params{absCount, db::textValue(message), 0, 0, QString("")};
    // ABSIMPORTED is not in the list, so it keeps its earlier value; every count is 0.
    params << countValues({}) << 0 << now();
    updateRow(main, importId,
              QStringLiteral("ABSCOUNT = ?, Message = ?, ABSVOIDED = ?, NEWCASECOUNT = ?, CASEIDS = ?, ") +
                  kCountColumns + ", PendingCS = ?, DATEIMPORTED = ?",
              params);
}

void LogFailed(db::Connection& main, std::int64_t importId, std::int32_t absCount, const QString& message)
{
    // Unlike LogRefused, ABSIMPORTED is set to 0 and PendingCS is not written.
    QVariantList params{absCount, 0, 0, db::textValue(message), 0, QString("")};
    params << countValues({}) << now();
    updateRow(main, importId,
              QStringLiteral("ABSCOUNT = ?, ABSIMPORTED = ?, ABSVOIDED = ?, Message = ?, NEWCASECOUNT = ?, "
                             "CASEIDS = ?, ") +
                  kCountColumns + ", DATEIMPORTED = ?",
              params);
}

void LogMessage(db::Connection& main, std::int64_t importId, const QString& message)
{
    updateRow(main, importId, QStringLiteral("Message = ?"), {db::textValue(message)});
}

std::int32_t MarkInterruptedImports(db::Connection& main)
{
    std::vector<std::pair<qint64, QDateTime>> rows;
    {
        // All rows are read before any update and the query goes out of scope first, so no result
        // set stays open while the updates run.
        QSqlQuery q = main.exec(QStringLiteral("SELECT IMPORTID, DATEIMPORTED FROM IMPORTLOG WHERE Message IS NULL AND "
                                               "ABSIMPORTED IS NULL"));
        while (q.next())
            rows.emplace_back(q.value(0).toLongLong(), startTime(q.value(1)));
    }
    // With nothing to mark, no transaction is opened.
    if (rows.empty())
        return 0;
    db::atomically(main, [&] {
        for (const auto& [id, began] : rows) {
            // A readable start time is written as month/day/year hours:minutes:seconds; an
            // unparsed one as "at an unknown time".
            const QString when = began.isValid() ? began.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss"))
                                                 : QStringLiteral("at an unknown time");
            // Once its message is written the row no longer matches the query, so a later call
            // does not mark it again.
            LogMessage(main, id,
                       "Import interrupted: started " + when +
                           ", it did not finish and nothing of the file was saved.");
        }
    });
    return std::int32_t(rows.size());
}

} // namespace quendle::import
