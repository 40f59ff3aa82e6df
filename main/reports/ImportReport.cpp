/*
 * Copies the per-file import counts from the main database's IMPORTLOG into the report database's
 * ImportLog, then reads them back as the rows of the import activity report. CopyImportLogRows
 * reads every matching row in one bound query and turns null counts into 0. It stamps each row
 * with the given time in the report dialect's form, orders rows by list position and then import
 * id, and replaces the table's contents in one db::atomically call. ImportActivityRows reads the
 * table in rowid order and adds a pending value computed in SQL. countColumns fixes the column
 * order shared by the read, the insert and the report table.
 */
#include "main/reports/ImportReport.h"

#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Transaction.h"

#include <QSqlQuery>
#include <algorithm>

namespace quendle::reports {

namespace {

// The report table's counts, each copied from the IMPORTLOG column of the same name.
const QStringList& countColumns()
{
    // This order sets the SELECT columns (from result index 3), the INSERT column list and the
    // report table's columns together, so one edit here changes all three.
    static const QStringList columns{"AbsImported",          "DisposedAtImport",      "NewCaseCount",
                                     "NewTumors",            "NewFacilities",         "PendingTumorLinkage",
                                     "PendingConsolidation", "PendingTumorSequence",  "PendingTumorSequence_newtumor",
                                     "PendingPatientLinkage", "PendingDuplicate",     "PendingEdit",
                                     "PendingCS"};
    return columns;
}

} // namespace

std::int32_t CopyImportLogRows(db::Connection& main, db::Connection& reports, const QStringList& files,
                               const QDateTime& now)
{
    // file is the row's path position in the list and is the first sort key; values hold FileName,
    // AuthID, the 13 counts and DateImported, in INSERT order.
    struct Row {
        int file = 0;
        qint64 importId = 0;
        QVariantList values;
    };
    std::vector<Row> rows;
    // With no paths no query runs; the table is still emptied below and 0 is returned.
    if (!files.isEmpty()) {
        QStringList marks;
        QVariantList params;
        for (const QString& f : files) {
            marks << QStringLiteral("?");
            params << f;
        }
        // One read for every listed path; each value bound.
        QSqlQuery q = main.exec(QStringLiteral("SELECT FILENAME, AUTHID, IMPORTID, ") + countColumns().join(", ") +
                                    QStringLiteral(" FROM IMPORTLOG WHERE FILENAME IN (") + marks.join(", ") + u')',
                                params);
        while (q.next()) {
            Row r;
            // indexOf is an exact, case-sensitive match; a returned name that matches no listed
            // path gets -1 and sorts ahead of every other row.
            r.file = int(files.indexOf(q.value(0).toString()));
            r.importId = q.value(2).toLongLong();
            r.values << q.value(0).toString() << q.value(1).toString().trimmed();
            // IMPORTID (index 2) is only a sort key and is not copied, so the counts start at
            // result index 3.
            for (int c = 0; c < countColumns().size(); ++c)
                r.values << (q.value(3 + c).isNull() ? QVariant(qint64(0)) : QVariant(q.value(3 + c).toLongLong()));
            // Every row gets the same `now`, in the form the report connection's dialect writes.
            r.values << reports.dialect().timestampValue(now);
            rows.push_back(std::move(r));
        }
    }
    // Example: files {"b", "a"} with rows a/5, b/7, b/3 gives b/3, b/7, a/5.
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.file != b.file ? a.file < b.file : a.importId < b.importId; });

    QStringList marks;
    // 13 counts plus FileName, AuthID and DateImported give 16 placeholders, one per entry of each
    // Row's values.
    for (int i = 0; i < countColumns().size() + 3; ++i)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO ImportLog (FileName, AuthID, ") + countColumns().join(", ") +
                           QStringLiteral(", DateImported) VALUES (") + marks.join(", ") + u')';
    // The delete runs even when no row was read, so a copy with no match leaves ImportLog empty.
    db::atomically(reports, [&] {
        reports.execute(QStringLiteral("DELETE FROM ImportLog"));
        for (const Row& r : rows)
            reports.execute(insert, r.values);
    });
    return std::int32_t(rows.size());
}

report::DataTable ImportActivityRows(db::Connection& reports)
{
    // 16 named columns; the pending column added next makes 17.
    QStringList columns{"FileName", "AuthID"};
    columns << countColumns() << QStringLiteral("DateImported");
    report::DataTable rows(columns);
    rows.addColumn(QStringLiteral("pending"));
    // The report database is always a local SQLite file: rowid is the order rows were added.
    QSqlQuery q = reports.exec(QStringLiteral("SELECT ") + columns.join(", ") +
                               QStringLiteral(", AbsImported - DisposedAtImport FROM ImportLog ORDER BY rowid"));
    // DateImported is last in columns (index 15), just before the computed pending value.
    const int dateColumn = int(columns.size()) - 1;
    while (q.next()) {
        QVariantList values;
        // The <= bound reads 17 values: the 16 named columns and, at index 16, AbsImported -
        // DisposedAtImport for the pending column.
        for (int c = 0; c <= columns.size(); ++c)
            values << q.value(c);
        // The report prints the time in the workstation's date form, as the import log does.
        QString stamp = values[dateColumn].toString();
        // A stored value with a blank between date and time at position 10 gets a 'T', so the ISO
        // parser below can read it.
        if (stamp.size() > 10 && stamp[10] == u' ')
            stamp[10] = u'T';
        const QDateTime when = QDateTime::fromString(stamp, Qt::ISODateWithMs);
        // When parsing fails the value stays as the stored text.
        if (when.isValid())
            values[dateColumn] = when;
        rows.addRow(values);
    }
    return rows;
}

} // namespace quendle::reports
