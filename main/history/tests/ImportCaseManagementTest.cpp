/*
 * Tests the import case management report: parsing typed dates, summing IMPORTLOG rows per day
 * over a range, the figures bound into the paginated report, and the window's validation and
 * messages. The fixture seeds four imports over three days and leaves some counts null to test
 * absent values. The window test replaces showReport with a capture so no preview opens. It resets
 * core state before and after, because it points gconMain at the test connection.
 */
#include "main/core/CoreState.h"
#include "main/history/ImportCaseManagement.h"
#include "main/history/frmImportCaseManagement.h"
#include "main/history/tests/HistoryFixture.h"
#include "platform/report/Paginator.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::history;

namespace {

class ImportCaseManagementTest : public quendle::history::testing::HistoryDb {
protected:
    void SetUp() override
    {
        HistoryDb::SetUp();
        // Two files on one day, one at the last second of the next day, one just after it.
        add(1, QDateTime(QDate(2005, 1, 10), QTime(9, 0)), 10, 4, 1);
        add(2, QDateTime(QDate(2005, 1, 10), QTime(17, 30)), 6, 2, QVariant());
        // 23:59:59 still belongs to the 11th, and midnight belongs to the 12th, so a range ending
        // on the 11th leaves import 4 out.
        add(3, QDateTime(QDate(2005, 1, 11), QTime(23, 59, 59)), 3, QVariant(), QVariant());
        add(4, QDateTime(QDate(2005, 1, 12), QTime(0, 0, 0)), 8, 8, 0);
    }
    void add(int id, const QDateTime& when, QVariant imported, QVariant disposed, QVariant edits)
    {
        // NEWCASECOUNT is 1 on every row, so the new-case figures count imports.
        conn().execute("INSERT INTO IMPORTLOG (IMPORTID, DATEIMPORTED, ABSIMPORTED, DisposedAtImport, PendingEdit, "
                       "NEWCASECOUNT) VALUES (?, ?, ?, ?, ?, 1)",
                       {id, when, imported, disposed, edits});
    }
};

TEST(ImportCaseManagementDates, TypedDays)
{
    // Single-digit month and day parse, and surrounding spaces are trimmed.
    EXPECT_EQ(importReportDay("1/5/2005"), QDate(2005, 1, 5));
    EXPECT_EQ(importReportDay(" 01/31/2005 "), QDate(2005, 1, 31));
    EXPECT_FALSE(importReportDay("13/45/2005").isValid());
    EXPECT_FALSE(importReportDay("").isValid());
}

TEST_P(ImportCaseManagementTest, DaySums)
{
    const report::DataTable days = loadImportDays(conn(), QDate(2005, 1, 10), QDate(2005, 1, 11));
    ASSERT_EQ(days.rowCount(), 2);
    EXPECT_EQ(days.value(0, "DateImported").toDate(), QDate(2005, 1, 10));
    EXPECT_EQ(days.value(0, "AbsImported").toLongLong(), 16);
    EXPECT_EQ(days.value(0, "DisposedAtImport").toLongLong(), 6);
    EXPECT_EQ(days.value(0, "TotalPending").toLongLong(), 10);
    EXPECT_EQ(days.value(0, "PendingEdit").toLongLong(), 1);
    EXPECT_EQ(days.value(0, "NewCaseCount").toLongLong(), 2);
    // Every disposed count of the day absent: nothing pending is claimed, absent sums are 0.
    EXPECT_EQ(days.value(1, "DateImported").toDate(), QDate(2005, 1, 11));
    // Day 11's only disposed count is null, so TotalPending is 0 rather than 3 imported minus
    // nothing.
    EXPECT_EQ(days.value(1, "TotalPending").toLongLong(), 0);
    EXPECT_EQ(days.value(1, "PendingEdit").toLongLong(), 0);
    EXPECT_EQ(days.value(1, "NewTumors").toLongLong(), 0);
    // A one-day range finds that day; a start after the end finds no day.
    EXPECT_EQ(loadImportDays(conn(), QDate(2005, 1, 12), QDate(2005, 1, 12)).rowCount(), 1);
    EXPECT_EQ(loadImportDays(conn(), QDate(2005, 1, 11), QDate(2005, 1, 10)).rowCount(), 0);
}

TEST_P(ImportCaseManagementTest, TheReportsFigures)
{
    const report::Document doc =
        report::paginate(bindImportCaseManagement(loadImportDays(conn(), QDate(2005, 1, 1), QDate(2005, 1, 31)),
                                                  "01/01/2005-01/31/2005", "State Registry"),
                         QDateTime(QDate(2026, 3, 4), QTime(9, 0)), QLocale::c());
    EXPECT_EQ(doc.textsOf("lblRegistryName"), QStringList{"State Registry"});
    EXPECT_EQ(doc.textsOf("lblDateRange"), QStringList{"01/01/2005-01/31/2005"});
    // Per day: imported 16, 3, 8 and pending 10, 0, 0 (day 12 disposes 8 of 8); totals are 27 =
    // 16+3+8, pending 10, and new patients 4 from four imports.
    EXPECT_EQ(doc.textsOf("txtTotal"), (QStringList{"16", "3", "8"}));
    EXPECT_EQ(doc.textsOf("txtTotal2"), (QStringList{"10", "0", "0"}));
    EXPECT_EQ(doc.textsOf("sumtotal"), QStringList{"27"});
    EXPECT_EQ(doc.textsOf("sumTotal2"), QStringList{"10"});
    EXPECT_EQ(doc.textsOf("sumnewpatients"), QStringList{"4"});
    EXPECT_EQ(doc.textsOf("Label28"), QStringList{"PLNK* - In pending for patient linkage"});
}

TEST_P(ImportCaseManagementTest, Window)
{
    core::resetCoreState();
    core::coreState().gconMain = sharedConn();
    core::coreState().gstrRegistryName = "State Registry";
    ui::ScriptedPrompter prompter;
    frmImportCaseManagement w(prompter);
    int shown = 0;
    QString range;
    w.showReport = [&](const report::ReportDefinition& r) {
        ++shown;
        range = r.section("Section4").control("lblDateRange").caption();
    };
    // A date that does not parse is rejected before any query, and no report is shown.
    w.txtStartDate->setText("13/45/2005");
    w.txtEndDate->setText("01/31/2005");
    w.cmdOk_Click();
    EXPECT_EQ(prompter.lastMessage().text(), "Invalid date(s)! Please enter dates in mm/dd/yyyy format.");
    w.txtStartDate->setText("02/01/2005");
    w.txtEndDate->setText("02/28/2005");
    w.cmdOk_Click();
    EXPECT_EQ(prompter.lastMessage().text(), "No imports found for the selected data range.");
    EXPECT_EQ(shown, 0);
    w.txtStartDate->setText("1/5/2005 ");
    w.txtEndDate->setText("01/31/2005");
    w.cmdOk_Click();
    EXPECT_EQ(shown, 1);
    // The parse trims the trailing space, but the caption joins the boxes' text as typed with "-".
    EXPECT_EQ(range, "1/5/2005 -01/31/2005");
    core::resetCoreState();
}

} // namespace

QUENDLE_DB_TEST(ImportCaseManagementTest);
