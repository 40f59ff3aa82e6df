/*
 * Tests the import log: the rule for the date boxes, loading the log with or without a date range,
 * grid cells, import details, the printed report and the window. The fixture seeds four normal
 * imports placed on both sides of day boundaries. It also seeds a refused import with NULL counts,
 * a quoted file name and a three-line message, plus three detail rows for import 2. The window
 * test drives row clicks, focus loss on the date boxes, range selection and printing through a
 * ScriptedPrompter. Its report display is replaced so the test can read the report it is handed.
 */
#include "main/core/CoreState.h"
#include "main/history/ImportLogBrowser.h"
#include "main/history/frmQndImportLog.h"
#include "main/history/tests/HistoryFixture.h"
#include "platform/report/Paginator.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::history;

namespace {

class ImportLogTest : public quendle::history::testing::HistoryDb {
protected:
    void SetUp() override
    {
        // The base setup runs first because the inserts below need its connection and tables.
        HistoryDb::SetUp();
        // Stored as the import stores them: a bound date and time.
        addImport(1, QDateTime(QDate(2004, 12, 14), QTime(23, 59, 59)), 5);
        addImport(2, QDateTime(QDate(2004, 12, 15), QTime(0, 0, 0)), 7);
        addImport(3, QDateTime(QDate(2005, 1, 15), QTime(23, 59, 30)), 9);
        addImport(4, QDateTime(QDate(2005, 1, 16), QTime(0, 0, 0)), 11);
        // A refused import: no imported count, no tumour count, a three-line message.
        conn().execute("INSERT INTO IMPORTLOG (IMPORTID, FILENAME, ABSCOUNT, AUTHID, DATEIMPORTED, Message) "
                       "VALUES (5, 'C:\\in\\o''brien.txt', 3, 'XYZ', ?, ?)",
                       {QDateTime(QDate(2005, 2, 1), QTime(8, 0)), "one\r\ntwo\r\nthree"});
        // Three details of import 2 with AbsRefIDs 101 to 103 and MedRefIDs 11 to 13; the third
        // has PatientID VOID.
        for (int d = 1; d <= 3; ++d)
            conn().execute("INSERT INTO ImportDetail (AbsRefID, PatientID, NameX, Abstractor, DxDate, Status, Score, "
                           "Projects, ImportID, DetailID, MedRefID, Status2) VALUES (?, ?, ?, 'ABC', '20040101', 99, 0, "
                           "'', 2, ?, ?, 1)",
                           {100 + d, d == 3 ? "VOID" : QString::number(d), "O'BRIEN, ANN", d, 10 + d});
    }
    // The imported count goes into both ABSCOUNT and ABSIMPORTED, and DisposedAtImport is always
    // 3, so pending is imported less 3: 5 gives 2, 7 gives 4.
    void addImport(int id, const QDateTime& when, int imported)
    {
        conn().execute("INSERT INTO IMPORTLOG (IMPORTID, FILENAME, ABSCOUNT, AUTHID, MATCHRUN, DATEIMPORTED, "
                       "ABSIMPORTED, NEWCASECOUNT, DisposedAtImport, NewTumors, NewFacilities, PendingTumorLinkage, "
                       "PendingEdit, PendingCS, Message) VALUES (?, ?, ?, 'ABC', 0, ?, ?, 2, 3, 1, 0, 1, 1, 0, 'ok')",
                       {id, QString("f%1.txt").arg(id), imported, when, imported});
    }
    // Gathers each row's import id in the order the table returns them.
    static QList<qint64> ids(const report::DataTable& log)
    {
        QList<qint64> out;
        for (int r = 0; r < log.rowCount(); ++r)
            out << importLogId(log, r);
        return out;
    }
};

TEST(ImportLogDates, TheDateBoxRule)
{
    // Integer division drops the last two digits, so a current year of 2025 gives 2000 and a typed
    // 05 becomes 2005.
    const int century = QDate::currentDate().year() / 100 * 100;
    const struct {
        const char* typed;
        QString text;
        bool valid;
    } cases[] = {{"1/5/05", QString("01/05/%1").arg(century + 5), true},
                 {"12/31/2004", "12/31/2004", true},
                 {"2/30/2005", "", false},
                 {"13/01/2005", "", false},
                 {"99/99/9999", "99/99/9999", false},
                 {"00/00/0000", "00/00/0000", false},
                 {"   ", "", false},
                 {"abc", "", false}};
    for (const auto& c : cases) {
        const LogDateEntry e = checkLogDate(c.typed);
        EXPECT_EQ(e.valid, c.valid) << c.typed;
        EXPECT_EQ(e.text, c.text) << c.typed;
    }
}

TEST_P(ImportLogTest, AllImportsAndARangeThatHoldsTheWholeLastDay)
{
    // With no range every import comes back, in id order for this data.
    EXPECT_EQ(ids(loadImportLog(conn(), std::nullopt)), (QList<qint64>{1, 2, 3, 4, 5}));
    // The last day counts whole: import 3 at 23:59:30 on 1/15 is kept, while import 1 late on
    // 12/14 and import 4 at midnight on 1/16 are not.
    EXPECT_EQ(ids(loadImportLog(conn(), ImportLogRange{QDate(2004, 12, 15), QDate(2005, 1, 15)})),
              (QList<qint64>{2, 3}));
    // A range with no imports gives an empty table, not an error.
    EXPECT_EQ(loadImportLog(conn(), ImportLogRange{QDate(2003, 1, 1), QDate(2003, 12, 31)}).rowCount(), 0);
    // A timestamp written through the engine's own form is found the same way.
    conn().execute("INSERT INTO IMPORTLOG (IMPORTID, DATEIMPORTED) VALUES (6, ?)",
                   {conn().dialect().timestampValue(QDateTime(QDate(2005, 1, 15), QTime(23, 59, 59)))});
    // Import 6, written in the dialect's own timestamp form at 23:59:59, is found next to import 3
    // by a one-day range.
    EXPECT_EQ(ids(loadImportLog(conn(), ImportLogRange{QDate(2005, 1, 15), QDate(2005, 1, 15)})),
              (QList<qint64>{3, 6}));
}

TEST_P(ImportLogTest, GridCellsAndDetails)
{
    const report::DataTable log = loadImportLog(conn(), std::nullopt);
    // Row 4 is the refused import 5: NULL counts show 0 or an empty cell, the doubled quote reads
    // back as one, column 9 holds the id 5 and the CR LF breaks become spaces.
    const QStringList refused = importLogCells(log, 4);
    ASSERT_EQ(refused.size(), importLogTitles().size());
    EXPECT_EQ(refused[1], "XYZ");
    EXPECT_EQ(refused[3], "0");  // Imported
    EXPECT_EQ(refused[4], "0");  // Disposed
    EXPECT_EQ(refused[6], "");   // New Tumors
    EXPECT_EQ(refused[8], "C:\\in\\o'brien.txt");
    EXPECT_EQ(refused[9], "5");
    EXPECT_EQ(refused[10], "one two three");
    EXPECT_FALSE(refused[0].isEmpty());

    // Details come back in a fixed column order, with NameX shown as Name; import 4 has none.
    const report::DataTable details = loadImportDetail(conn(), 2);
    EXPECT_EQ(details.columns(), (QStringList{"DetailID", "AbsRefID", "PatientID", "MedRefID", "Status", "Status2",
                                              "Name", "DxDate", "Score"}));
    ASSERT_EQ(details.rowCount(), 3);
    EXPECT_EQ(details.value(2, "PatientID").toString(), "VOID");
    EXPECT_EQ(details.value(0, "Name").toString(), "O'BRIEN, ANN");
    EXPECT_EQ(loadImportDetail(conn(), 4).rowCount(), 0);
}

TEST_P(ImportLogTest, ThePrintoutOnePagePerImport)
{
    const report::DataTable log = loadImportLog(conn(), std::nullopt);
    // For import 2 on row 1, pending is 7 imported less 3 disposed, so 4, however the reason
    // columns add up.
    const report::DataTable rows = importLogReportRows(log);
    EXPECT_EQ(rows.columns().size(), 17);
    // Absent counts print 0; pending is imported less disposed, whatever the reasons add up to.
    EXPECT_EQ(rows.value(4, "AbsImported").toLongLong(), 0);
    EXPECT_EQ(rows.value(4, "pending").toLongLong(), 0);
    EXPECT_EQ(rows.value(1, "pending").toLongLong(), 4);
    // A range is only printed when the From date is given; an empty From prints ALL.
    EXPECT_EQ(importLogDateRange("12/15/2004", "01/15/2005"), "Date Range: 12/15/2004-01/15/2005");
    EXPECT_EQ(importLogDateRange("", "01/15/2005"), "Date Range: ALL");

    // A fixed print time and the C locale keep the pages the same on every run; each of the five
    // imports gets its own page.
    const report::Document doc = report::paginate(bindImportLogReport(rows, importLogDateRange("", "")),
                                                  QDateTime(QDate(2026, 3, 4), QTime(9, 0)), QLocale::c());
    EXPECT_EQ(doc.pageCount(), 5);
    EXPECT_EQ(doc.textsOf("lblDateRange"), QStringList{"Date Range: ALL"});
    EXPECT_EQ(doc.textsOf("txtFileName").first(), "f1.txt");
    EXPECT_EQ(doc.textsOf("txtAbsImported"), (QStringList{"5", "7", "9", "11", "0"}));
    EXPECT_EQ(doc.textsOf("txtpending"), (QStringList{"2", "4", "6", "8", "0"}));
    EXPECT_EQ(doc.pages[1].textsOf("lblPageNo"), QStringList{"2"});
    EXPECT_EQ(doc.pages[1].textsOf("lblPages"), QStringList{"5"});
}

TEST_P(ImportLogTest, Window)
{
    core::resetCoreState();
    core::coreState().gconMain = sharedConn();
    ui::ScriptedPrompter prompter;
    // Building the window loads every import into an 11-column grid.
    frmQndImportLog w(prompter);
    EXPECT_EQ(w.logCount(), 5);
    EXPECT_EQ(w.grdLog->columnCount(), 11);
    EXPECT_EQ(w.grdLog->item(4, 10)->text(), "one two three");

    // A click selects the row's id; an import without details says so.
    glngSelectedImportID() = 0;
    // The handler takes a row index: row 3 is import 4, which has no details, so the details grid
    // stays empty and a message names the id.
    w.grdLog_Click(3);
    EXPECT_EQ(glngSelectedImportID(), 4);
    EXPECT_EQ(prompter.lastMessage().text(), "Import details for ImportID = 4 not found.");
    EXPECT_EQ(w.grdImportDetail->rowCount(), 0);
    w.grdLog_Click(1);
    EXPECT_EQ(glngSelectedImportID(), 2);
    EXPECT_EQ(w.grdImportDetail->rowCount(), 3);
    EXPECT_EQ(w.grdImportDetail->horizontalHeaderItem(6)->text(), "Name");
    EXPECT_EQ(w.lblTotal->text(), "Total Records: 3");

    // The date boxes: From is not trimmed before the rule, To is.
    w.txtFrom->setText("   ");
    // The From box is checked untrimmed, so spaces fail the rule, clear the box and show a
    // message; the To box is trimmed first, so blanks pass with no message.
    w.dateBox_LostFocus(w.txtFrom);
    EXPECT_EQ(w.txtFrom->text(), "");
    EXPECT_EQ(prompter.lastMessage().text(), "Invalid Date.");
    w.txtTo->setText("   ");
    const size_t shown = prompter.messages().size();
    w.dateBox_LostFocus(w.txtTo);
    EXPECT_EQ(prompter.messages().size(), shown);
    w.cmdSelectDate_Click();
    // An empty box refuses the selection and keeps all 5 imports.
    EXPECT_EQ(prompter.lastMessage().text(), "Incomplete date range.");
    EXPECT_EQ(w.logCount(), 5);

    w.txtFrom->setText("12/15/2004");
    w.txtTo->setText("1/15/2005");
    w.dateBox_LostFocus(w.txtTo);
    // Losing focus rewrites the To date with a leading zero.
    EXPECT_EQ(w.txtTo->text(), "01/15/2005");
    w.cmdSelectDate_Click();
    EXPECT_EQ(w.logCount(), 2);

    QString printedRange;
    // The replacement reads the range caption from the report's Section4 instead of showing the
    // report.
    w.showReport = [&](const report::ReportDefinition& r) {
        printedRange = r.section("Section4").control("lblDateRange").caption();
    };
    w.cmdPrint_Click();
    EXPECT_EQ(printedRange, "Date Range: 12/15/2004-01/15/2005");

    w.txtFrom->setText("01/01/2003");
    w.txtTo->setText("01/02/2003");
    w.cmdSelectDate_Click();
    EXPECT_EQ(w.logCount(), 0);
    EXPECT_EQ(w.grdLog->rowCount(), 0);
    w.cmdPrint_Click();
    // With an empty log, printing is refused.
    EXPECT_EQ(prompter.lastMessage().text(), "Nothing to print.");
    core::resetCoreState();
}

} // namespace

QUENDLE_DB_TEST(ImportLogTest);
