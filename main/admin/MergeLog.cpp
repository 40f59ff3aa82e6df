/*
 * Reads the merge log tables for the merge-log window: the list of merge runs, the registry case
 * IDs a run filed under one disposition, and a sentence describing one merged case. Each read
 * ticks activity, then queries through the main connection. An empty result is told to the user in
 * a critical box titled "Merge Log" and comes back as nullopt, so callers only test the optional.
 * DispositionText turns a row's three columns into the sentence that DescribeMergedCase returns.
 */
#include "main/admin/MergeLog.h"

#include "main/core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/ui/Prompter.h"

#include <QSqlQuery>

namespace quendle::admin {

namespace {
// The title of every message box in this file.
const QString kTitle = QStringLiteral("Merge Log");
}

std::vector<MergeRun> MergeRuns(db::Connection& main)
{
    core::TickActivity();
    std::vector<MergeRun> runs;
    // There is no ORDER BY, so the runs come in whatever order the table gives them.
    QSqlQuery q = main.exec("SELECT MergeTitle, MergeID FROM MergeTitle");
    while (q.next())
        runs.push_back({q.value(0).toString(), q.value(1).toLongLong()});
    return runs;
}

std::optional<std::vector<std::int64_t>> CasesByDisposition(db::Connection& main, ui::Prompter& prompter,
                                                            std::int64_t mergeId, int disposition)
{
    core::TickActivity();
    // limit wraps the select so that at most kMergeLogListLimit (2000) rows come back. The two
    // placeholders bind mergeId, then disposition, in that order.
    QSqlQuery q = main.exec(main.dialect().limit("SELECT RegCaseID FROM MergeLog WHERE MergeID = ? AND DispositionID = ?",
                                                 kMergeLogListLimit),
                            {qint64(mergeId), disposition});
    std::vector<std::int64_t> ids;
    while (q.next())
        ids.push_back(q.value(0).toLongLong());
    // An empty list is never returned: the caller gets nullopt after the critical box.
    if (ids.empty()) {
        prompter.msgBox(QStringLiteral("No entries found for current search."), ui::Buttons::OK, ui::Icon::Critical, kTitle);
        return std::nullopt;
    }
    return ids;
}

QString DispositionText(int disposition, std::int64_t reg, std::int64_t src)
{
    // Disposition 1 with reg 17 and src 42 gives "Registry Database CaseID 17 REPLACED by Source
    // Database CaseID 42.".
    const QString r = QString::number(reg);
    const QString s = QString::number(src);
    switch (disposition) {
    case 1:
        return "Registry Database CaseID " + r + " REPLACED by Source Database CaseID " + s + ".";
    case 2:
        return "Registry Database CaseID " + r + " UPDATED by Source Database CaseID " + s + ".";
    case 3:
        return "Source Database CaseID " + s + " CREATED as a new case in Registry Database with CaseID " + r + ".";
    case 4:
        // Disposition 4 names only the source case; reg is not used here.
        return "Source Database CaseID " + s + " transfered to the PENDING system in the Registry Database.";
    default:
        // Any other disposition gives an empty string, not nullopt, so DescribeMergedCase shows no
        // message for it.
        return {};
    }
}

std::optional<QString> DescribeMergedCase(db::Connection& main, ui::Prompter& prompter, std::int64_t mergeId,
                                          const QString& caseId, bool bySource)
{
    bool ok = false;
    // The text is trimmed, so " 42 " parses. Text such as "" or "4x" leaves ok false, which skips
    // the query and ends at the "No details" box.
    const qlonglong id = caseId.trimmed().toLongLong(&ok);
    std::optional<QString> text;
    if (ok) {
        core::TickActivity();
        // arg splices in only one of two fixed column names, chosen by bySource; the case ID
        // itself stays a bound parameter. With limit 1, only the first matching row is used.
        QSqlQuery q = main.exec(main.dialect().limit(QString("SELECT DispositionID, RegCaseID, SrcCaseID FROM MergeLog "
                                                             "WHERE MergeID = ? AND %1 = ?")
                                                         .arg(bySource ? "SrcCaseID" : "RegCaseID"),
                                                     1),
                                {qint64(mergeId), id});
        if (q.next())
            text = DispositionText(q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toLongLong());
    }
    // Reached both for an ID that does not parse and for an ID with no matching row.
    if (!text)
        prompter.msgBox(QStringLiteral("No details found for selected case."), ui::Buttons::OK, ui::Icon::Critical, kTitle);
    return text;
}

} // namespace quendle::admin
