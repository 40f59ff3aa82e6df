/*
 * Tests the case status report. isStatusDate decides which date texts can bound the range.
 * fillCaseStatus counts the abstracts created on each day of a range into casestatus, and
 * bindStatusReport lays those rows out on a page with column sums. The fixture adds seventeen
 * abstracts for hospital H1 over four creation days, each with a Status1 and a Status2 code.
 */
#include "main/reports/StatusReport.h"
#include "main/reports/tests/ReportsFixture.h"
#include "platform/report/Paginator.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::reports;
using quendle::reports::testing::ReportsDb;

namespace {

TEST(StatusReport, DatesTheRangeAccepts)
{
    // A date must be month/day/year with a one- or two-digit month and day and a two- or
    // four-digit year, and it must exist: 02/29 passes in 2024 and 2000 but not in 1900.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"01/05/2003", true},
                 {"1/5/03", true},
                 {"12/31/2024", true},
                 {"02/29/2024", true},
                 {"", false},
                 {"January 31, 2003", false},
                 {"02/30/2003", false},
                 {"13/01/2003", false},
                 {"1/5/003", false},
                 {"2003-01-05", false},
                 {"01/05", false},
                 {"1/5/2003/1", false},
                 // Codes for unknown parts and impossible dates are no bounds.
                 {"01/99/2003", false},
                 {"99/15/2003", false},
                 {"99/99/9999", false},
                 {"00/00/0000", false},
                 {"88/88/8888", false},
                 {"99/99/99", false},
                 {"02/29/1900", false},
                 {"02/29/2000", true},
                 {"00/05/2003", false},
                 {"1/31/99", true}};
    for (const auto& c : cases)
        EXPECT_EQ(isStatusDate(c.text), c.accepted) << c.text;
}

class StatusReportTest : public ReportsDb {
protected:
    void SetUp() override
    {
        ReportsDb::SetUp();
        const struct {
            int status1, status2;
            const char* created;
        } abstracts[] = {
            {101, 0, "20240101"}, {101, 0, "20240101"}, {102, 0, "20240101"}, {103, 0, "20240101"},
            {97, 9, "20240101"},  {99, 10, "20240101"}, {101, 10, "20240101"},
            {99, 3, "20240102"},  {99, 6, "20240102"},  {98, 0, "20240102"},
            {99, 1, "20240103"},  {99, 12, "20240103"}, {99, 2, "20240103"},  {99, 4, "20240103"},
            {99, 8, "20240103"},  {99, 11, "20240103"},
            {101, 0, "20240201"},
        };
        for (const auto& a : abstracts)
            addAbstract("H1", "20240101", a.status1, a.status2, a.created);
    }
    QStringList rows()
    {
        return reportRows("SELECT DateCreated, NewPatients, NewTumors, NewFacilities, TotalVoided, TotalDisposed, "
                          "PendingTumorSequence, PendingTumorSequence_newtumor, PendingPatientLinkage, "
                          "PendingTumorLinkage, PendingConsolidation, PendingDuplicate, PendingEdit, PendingCS, "
                          "TotalPending FROM casestatus ORDER BY rowid");
    }
};

TEST_P(StatusReportTest, OneRowPerCreationDate)
{
    // Returns one row per creation date in the range, which is 3 for January. 2 January still gets
    // an all-zero row because its abstracts match no column.
    EXPECT_EQ(fillCaseStatus(conn(), reports(), "20240101", "20240131"), 3);
    // On 1 January, 101, 101, 102 and 103 with Status2 0 give 2 new patients, 1 new tumour and 1
    // new facility; with the voided 97 they make TotalDisposed 5. The three abstracts with Status2
    // 9 or 10 make TotalPending 3. On 3 January six abstracts fill six different pending columns,
    // for a total of 6.
    EXPECT_EQ(rows(), (QStringList{"01/01/2024|2|1|1|1|5|0|0|0|0|0|1|2|0|3",
                                   "01/02/2024|0|0|0|0|0|0|0|0|0|0|0|0|0|0",
                                   "01/03/2024|0|0|0|0|0|1|1|1|1|1|0|0|1|6"}));
    // A new call replaces the earlier rows, so only 1 February is left.
    EXPECT_EQ(fillCaseStatus(conn(), reports(), "20240201", "20240201"), 1);
    EXPECT_EQ(rows(), QStringList{"02/01/2024|1|0|0|0|1|0|0|0|0|0|0|0|0|0"});
    // A start after the end: no row, and the table is left empty.
    EXPECT_EQ(fillCaseStatus(conn(), reports(), "20240301", "20240101"), 0);
    EXPECT_EQ(rows(), QStringList{});
}

TEST_P(StatusReportTest, TheReportPrintsTheDaysAndTheirTotals)
{
    fillCaseStatus(conn(), reports(), "20240101", "20240131");
    // The range label joins the two texts, as given, with a hyphen; "1/1/24" is not reformatted.
    report::ReportDefinition r = bindStatusReport(readCaseStatus(reports()), "1/1/24", "01/31/2024", "Test Registry");
    // A fixed print time and the C locale keep the page text fixed.
    const report::Document doc = report::paginate(r, QDateTime(QDate(2026, 3, 4), QTime(9, 0)), QLocale::c());
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.textsOf("lblDateRange"), QStringList{"1/1/24-01/31/2024"});
    EXPECT_EQ(doc.textsOf("lblRegistryName"), QStringList{"Test Registry"});
    EXPECT_EQ(doc.textsOf("txtDate"), (QStringList{"01/01/2024", "01/02/2024", "01/03/2024"}));
    // Bound through the lower-case names: the same controls.
    EXPECT_EQ(doc.textsOf("txtNewPatients"), (QStringList{"2", "0", "0"}));
    // txtTotal1 and txtTotal2 show each day's TotalDisposed and TotalPending.
    EXPECT_EQ(doc.textsOf("txtTotal1"), (QStringList{"5", "0", "0"}));
    EXPECT_EQ(doc.textsOf("txtTotal2"), (QStringList{"3", "0", "6"}));
    // The footer sums run over the days, so sumTotal2 is 3 + 0 + 6 = 9.
    const struct {
        const char* control;
        const char* text;
    } totals[] = {{"sumnewpatients", "2"}, {"sumtotal1", "5"}, {"sumPSEX", "1"}, {"sumEDIT", "2"},
                  {"sumTotal2", "9"},      {"Label19", "TOTAL"}, {"Label22", "1"}, {"Label25", "1"},
                  {"Label28", "PLNK* - In pending for patient linkage"}, {"Label10", "PLINK*"}};
    for (const auto& t : totals)
        EXPECT_EQ(doc.textsOf(t.control), QStringList{t.text}) << t.control;
}

QUENDLE_DB_TEST(StatusReportTest);

} // namespace
