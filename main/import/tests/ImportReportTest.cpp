/*
 * Tests that CopyImportLogRows copies into the report database the IMPORTLOG rows of the listed
 * file paths, replacing what the report's ImportLog held, and that ImportActivityRows reads them
 * back with derived figures. addLog writes one log row; reportRows joins each report row into
 * pipe-separated text in the order the rows come back.
 */
#include "main/import/tests/ImportFixture.h"
#include "main/reports/ImportReport.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::import;

namespace {

class ImportReportTest : public testkit::ImportReportDb {
protected:
    void addLog(qint64 id, const QString& file, const QVariant& imported, const QVariant& disposed,
                const QVariant& pendingCs = {})
    {
        // disposed is bound twice, so DisposedAtImport and NEWCASECOUNT always hold the same
        // value.
        conn().execute("INSERT INTO IMPORTLOG (IMPORTID, FILENAME, AUTHID, ABSIMPORTED, DisposedAtImport, NEWCASECOUNT, "
                       "PendingCS) VALUES (?, ?, 'AB', ?, ?, ?, ?)",
                       {id, file, imported, disposed, disposed, pendingCs});
    }
    QStringList reportRows()
    {
        const report::DataTable rows = reports::ImportActivityRows(reportDb());
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << QStringList{rows.value(r, "FileName").toString(), rows.value(r, "AuthID").toString(),
                               rows.value(r, "AbsImported").toString(), rows.value(r, "DisposedAtImport").toString(),
                               rows.value(r, "NewCaseCount").toString(), rows.value(r, "PendingCS").toString(),
                               rows.value(r, "pending").toString(),
                               rows.value(r, "DateImported").toDateTime().toString("yyyy-MM-dd HH:mm:ss")}
                       .join('|');
        return out;
    }
};

TEST_P(ImportReportTest, TheReportTakesEveryLogRowOfTheListedPathsWithAbsentCountsAsZero)
{
    const QString a = "/data/a.txt", quoted = "/data/O'Brien 1.txt";
    addLog(1, a, 10, 4, 2);
    addLog(2, quoted, {}, {});       // refused: no counts
    addLog(3, "/data/other.txt", 7, 7); // not listed
    addLog(4, a, 5, 5);
    // This report row comes from no copy; each copy must remove it.
    reportDb().execute("INSERT INTO ImportLog VALUES ('old', 'X', 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, '2020-01-01')");
    const QDateTime now(QDate(2026, 3, 4), QTime(9, 30, 15));
    // Returns 3: rows 2, 1 and 4. "other.txt" is not listed, and "gone.txt" has no log row. Row 1
    // gives pending 6, that is 10 imported minus 4 disposed, and row 2's absent counts read as 0.
    EXPECT_EQ(reports::CopyImportLogRows(conn(), reportDb(), {quoted, a, "/data/gone.txt"}, now), 3);
    // List order, then import order; DateImported is the time of the copy.
    EXPECT_EQ(reportRows(), (QStringList{quoted + "|AB|0|0|0|0|0|2026-03-04 09:30:15",
                                         a + "|AB|10|4|4|2|6|2026-03-04 09:30:15",
                                         a + "|AB|5|5|5|0|0|2026-03-04 09:30:15"}));
    // A later copy holds only its own files.
    EXPECT_EQ(reports::CopyImportLogRows(conn(), reportDb(), {"/data/other.txt"}, now), 1);
    EXPECT_EQ(reportRows().size(), 1);
    // An empty list copies nothing and still empties the report table.
    EXPECT_EQ(reports::CopyImportLogRows(conn(), reportDb(), {}, now), 0);
    EXPECT_TRUE(reportRows().isEmpty());
}

QUENDLE_DB_TEST(ImportReportTest);

} // namespace
