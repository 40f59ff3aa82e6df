/*
 * Checks the frequency report from its text helpers through to the printed pages. The free tests
 * pin percentText, yearValue, yearColumn and yearCaption. The fixture loads eight tumours, runs
 * ComputeFrequencies for one state and reads back the FrequencyReport rows of one group at a time,
 * with each row's values joined by "|". With a current year of 2026 the six year columns are 2021
 * and earlier, then 2022 to 2026 one year each, and a tumour that falls in no column counts in no
 * total. The last test binds the filled table to the report definition, paginates it and prints it
 * to PDF.
 */
#include "main/reports/FrequencyReport.h"
#include "main/reports/tests/ReportsFixture.h"
#include "platform/error/AppError.h"
#include "platform/report/Paginator.h"
#include "platform/report/ReportRenderer.h"
#include "testsupport/PdfPrinter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::reports;
using quendle::reports::testing::ReportsDb;

namespace {

// The current year of every run and every helper call; it fixes the six year columns, so changing
// it moves every expected count below.
constexpr int kYear = 2026;

TEST(FrequencyText, PercentTexts)
{
    // Each text is count/total as a percentage with two decimals in brackets. A non-zero share
    // below one loses its leading zero: 1/200 = 0.5 gives "(.50%)" and 1/800 = 0.125 gives
    // "(.13%)". A zero count gives "(0.00%)", even over a zero total.
    const struct {
        std::int64_t count, total;
        const char* text;
    } cases[] = {
        {0, 100, "(0.00%)"},  {0, 0, "(0.00%)"},     {1, 100000, "(.00%)"},  {1, 3, "(33.33%)"},
        {2, 3, "(66.67%)"},   {100, 100, "(100.00%)"}, {1, 8, "(12.50%)"},   {1, 200, "(.50%)"},
        {4, 200, "(2.00%)"},  {1, 800, "(.13%)"},      {1, 1600, "(.06%)"},  {199999, 200000, "(100.00%)"},
        {1, 6, "(16.67%)"},   {7, 7000, "(.10%)"},     {1, 40000, "(.00%)"}, {3, 40000, "(.01%)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentText(c.count, c.total), c.text) << c.count << "/" << c.total;
    // Only a non-zero count over a zero total is an error.
    EXPECT_THROW(percentText(1, 0), AppError);
}

TEST(FrequencyText, YearsAndColumns)
{
    // yearValue gives no year for a Null value, and that case lands in column 0. An empty or
    // non-numeric text gives 0, which lands in column 1 with the oldest years, and "20 2" reads as
    // 202. Years up to 2021 share column 1, 2022 to 2026 take columns 2 to 6, and a year after
    // 2026 gets column 0.
    const struct {
        QVariant text;
        std::optional<int> year;
        int column;
    } cases[] = {
        {"2026", 2026, 6}, {"2021", 2021, 1}, {"1901", 1901, 1}, {"2022", 2022, 2}, {"2025", 2025, 5},
        {"2027", 2027, 0}, {"", 0, 1},        {"abcd", 0, 1},    {"20 2", 202, 1},  {QVariant(), std::nullopt, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(yearValue(c.text), c.year) << c.text.toString().toStdString();
        EXPECT_EQ(yearColumn(yearValue(c.text), kYear), c.column) << c.text.toString().toStdString();
    }
    // Every caption starts with a space; only column 1 names an open range.
    EXPECT_EQ(yearCaption(1, kYear), " 2021 and earlier");
    EXPECT_EQ(yearCaption(2, kYear), " 2022");
    EXPECT_EQ(yearCaption(6, kYear), " 2026");
}

class FrequencyReportTest : public ReportsDb {
protected:
    void SetUp() override
    {
        ReportsDb::SetUp();
        using P = std::pair<QVariant, QVariant>;
        // Columns in order of the calls: 6, 5, 1, 0, 4, 4, 2 and none. The fifth tumour lies in MI
        // and has no MEDICALSUM_2 row. Sex 8 and county 777 have no lookup rows, so their report
        // rows get the label "  ".
        addTumor({});                                                           // sex 1, 2026, county 001
        addTumor({.dxDate = "20250101"});                                       // 2025
        addTumor({.sex = "2", .race = "02", .hispanic = "1", .dxDate = "20100505", .behavior = "2",
                  .county = "003", .tumor2 = P{"7", "9"}});                     // column 1
        addTumor({.sex = "2", .dxDate = "20270101"});                           // after the current year
        addTumor({.sex = "2", .dxDate = "20240301", .behavior = QVariant(), .state = "MI", .tumor2 = std::nullopt});
        addTumor({.dxDate = "20240301", .behavior = "", .county = "777"});      // a county without lookup row
        addTumor({.sex = "8", .dxDate = "20220101", .county = "003"});          // a sex code without lookup row
        addTumor({.dxDate = QVariant()});                                       // no year: counts nowhere
    }
    void run(const QString& state, bool suppress)
    {
        FrequencyOptions o;
        o.state = state;
        o.zeroSuppress = suppress;
        o.currentYear = kYear;
        // The registry connection is passed twice because the fixture keeps the lookup tables in
        // the same database as the cases.
        ComputeFrequencies(conn(), conn(), reports(), o);
    }
    // Rows of one group sorted by Code: the six year counts, the total, its share of the grand
    // total and the footer.
    QStringList group(int seq)
    {
        return reportRows(QStringLiteral("SELECT Code, Label, Frequency1, Frequency2, Frequency3, Frequency4, "
                                         "Frequency5, Frequency6, Total, TotalPercent, GroupFooter FROM "
                                         "FrequencyReport WHERE GroupSeq = %1 ORDER BY Code")
                              .arg(seq));
    }
};

TEST_P(FrequencyReportTest, YearTotalsCountTumoursPerColumn)
{
    // Six tumours have a column, counted 1, 1, 0, 2, 1, 1 from the oldest column to 2026. The 2027
    // tumour and the one without a year are left out of grand.
    const YearTotals t = countYearTotals(conn(), kYear);
    EXPECT_EQ(t.columns, (std::array<std::int64_t, 6>{1, 1, 0, 2, 1, 1}));
    EXPECT_EQ(t.grand, 6);
}

TEST_P(FrequencyReportTest, CodedItemsPerYearColumn)
{
    run("OH", false);
    const QString blank = "      ";
    // Male gets the tumours of 2024, 2025 and 2026, giving 0|0|0|1|1|1, total 3 and 3/6 =
    // (50.00%). Sex 8 keeps its code with a blank label.
    EXPECT_EQ(group(1), (QStringList{"1|Male|0|0|0|1|1|1|3|(50.00%)|" + blank, "2|Female|1|0|0|1|0|0|2|(33.33%)|" + blank,
                                     "8|  |0|1|0|0|0|0|1|(16.67%)|" + blank, "9|Unknown|0|0|0|0|0|0|0|(0.00%)|" + blank}));
    // Race rows without cases go; the others carry the suppression footnote.
    EXPECT_EQ(group(2), (QStringList{"01|White|0|1|0|2|1|1|5|(83.33%)|* Rows with zero values are suppressed.",
                                     "02|Black|1|0|0|0|0|0|1|(16.67%)|* Rows with zero values are suppressed."}));
    EXPECT_EQ(group(3), (QStringList{"0|Non-Spanish|0|1|0|2|1|1|5|(83.33%)|" + blank,
                                     "1|Mexican|1|0|0|0|0|0|1|(16.67%)|" + blank}));
    // A Null behaviour and an empty one count together under the empty code.
    EXPECT_EQ(group(5), (QStringList{"|  |0|0|0|2|0|0|2|(33.33%)|" + blank, "2|In situ|1|0|0|0|0|0|1|(16.67%)|" + blank,
                                     "3|Malignant|0|1|0|0|1|1|3|(50.00%)|" + blank}));
    // Only tumours with a second tumour row, against the same denominators.
    EXPECT_EQ(group(6), (QStringList{"1|Hospital|0|1|0|1|1|1|4|(66.67%)|" + blank,
                                     "7|Death certificate|1|0|0|0|0|0|1|(16.67%)|" + blank}));
    EXPECT_EQ(group(7), (QStringList{"1|Positive histology|0|1|0|1|1|1|4|(66.67%)|" + blank,
                                     "9|Unknown|1|0|0|0|0|0|1|(16.67%)|" + blank}));
    // Percent1 to Percent6 divide by the column totals instead. Male has 1 of the 2 tumours of
    // 2024, giving (50.00%), and it has the only tumour of 2025 and the only tumour of 2026.
    EXPECT_EQ(reportRows("SELECT Percent1, Percent2, Percent3, Percent4, Percent5, Percent6 FROM FrequencyReport "
                         "WHERE GroupSeq = 1 AND Code = '1'"),
              QStringList{"(0.00%)|(0.00%)|(0.00%)|(50.00%)|(100.00%)|(100.00%)"});
    EXPECT_EQ(reportRows("SELECT DISTINCT GroupHeader FROM FrequencyReport WHERE GroupSeq = 3"),
              QStringList{"SPANISH/HISPANIC ORIGIN"});
}

TEST_P(FrequencyReportTest, CountiesOfTheChosenState)
{
    const QString blank = "      ", suppressed = "* Rows with zero values are suppressed.";
    // Only OH tumours count, so the MI tumour of 2024 is missing from column 4. The shares still
    // use the grand total of 6, so Adams has 2/6 = (33.33%).
    run("OH", false);
    EXPECT_EQ(group(8), (QStringList{"001|Adams|0|0|0|0|1|1|2|(33.33%)|" + blank, "003|Allen|1|1|0|0|0|0|2|(33.33%)|" + blank,
                                     "005|Ashland|0|0|0|0|0|0|0|(0.00%)|" + blank, "777|  |0|0|0|1|0|0|1|(16.67%)|" + blank}));
    // Lower case: the header in capitals, the same counties.
    run("oh", true);
    // With suppression the zero-count Ashland row goes, and every row carries the footnote.
    EXPECT_EQ(group(8), (QStringList{"001|Adams|0|0|0|0|1|1|2|(33.33%)|" + suppressed,
                                     "003|Allen|1|1|0|0|0|0|2|(33.33%)|" + suppressed,
                                     "777|  |0|0|0|1|0|0|1|(16.67%)|" + suppressed}));
    EXPECT_EQ(reportRows("SELECT DISTINCT GroupHeader FROM FrequencyReport WHERE GroupSeq = 8"),
              QStringList{"COUNTY AT DX, FOR STATE OH"});
    // A second run leaves only its own state's rows.
    EXPECT_EQ(reports().count("SELECT * FROM FrequencyReport WHERE GroupSeq = 1"), 4);
}

TEST_P(FrequencyReportTest, StatesWithoutCases)
{
    // The placeholder NO CASES FOUND row, with a Null footer, appears only when suppressing.
    // Without suppression the state's lookup counties appear with zeros, and WY, which has no
    // county rows, gets nothing.
    const struct {
        const char* state;
        bool suppress;
        QStringList rows;
    } cases[] = {
        // The tumour of MI has no second tumour row: the count query finds nothing.
        {"MI", true, {"|NO CASES FOUND|0|0|0|0|0|0|0|(0.00%)|<null>"}},
        {"MI", false, {"001|Alcona|0|0|0|0|0|0|0|(0.00%)|      "}},
        {"WY", true, {"|NO CASES FOUND|0|0|0|0|0|0|0|(0.00%)|<null>"}},
        {"WY", false, {}},
    };
    for (const auto& c : cases) {
        run(c.state, c.suppress);
        EXPECT_EQ(group(8), c.rows) << c.state << " " << c.suppress;
    }
}

TEST_P(FrequencyReportTest, TumoursOutsideTheColumnsMakeNoNoCasesRow)
{
    // Empties the case tables so the only tumour is the one of 2030 added next; it falls after the
    // current year and so in column 0.
    conn().execute("DELETE FROM MEDICALSUM_2");
    conn().execute("DELETE FROM MEDICALSUM");
    conn().execute("DELETE FROM PATIENTS");
    addTumor({.dxDate = "20300101"});
    run("OH", true);
    // Unlike the MI case, the count query finds this tumour, so no placeholder row is written even
    // though every count is zero.
    EXPECT_EQ(group(8), QStringList{});
    EXPECT_EQ(group(2), QStringList{}); // every race row without cases goes
    // Group 1 still lists all three sex lookup codes with zero counts, even under suppression.
    EXPECT_EQ(reports().count("SELECT * FROM FrequencyReport WHERE GroupSeq = 1"), 3);
}

TEST_P(FrequencyReportTest, ANullCodeEndsTheRunAndKeepsTheLastReport)
{
    run("OH", false);
    const QStringList before = group(1);
    // A tumour with a Null sex makes the next run fail with error number 94.
    addTumor({.sex = QVariant()});
    try {
        run("OH", false);
        FAIL() << "no failure";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 94);
    }
    // The failed run leaves the rows of the earlier run in place.
    EXPECT_EQ(group(1), before);
}

TEST_P(FrequencyReportTest, TheReportPrintsOneGroupPerPage)
{
    run("OH", true);
    report::DataTable rows = readFrequencyRows(reports());
    report::ReportDefinition r = bindFrequencyReport(rows, kYear, "Test Registry");
    EXPECT_EQ(r.firstSection().name(), "Section4");
    // A fixed timestamp keeps the printed page text independent of the clock.
    const report::Document doc = report::paginate(r, QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
    const QStringList headers{"SEX", "RACE", "SPANISH/HISPANIC ORIGIN", "BEHAVIOR", "TYPE OF REPORTING SOURCE",
                              "DIAGNOSTIC CONFIRMATION", "COUNTY AT DX, FOR STATE OH"};
    EXPECT_EQ(doc.textsOf("txtGrpHeader"), headers);
    // One page per group for seven groups; each page has one Section6, the same year captions and
    // its page number out of 7.
    ASSERT_EQ(doc.pageCount(), 7);
    for (int p = 0; p < 7; ++p) {
        EXPECT_EQ(doc.pages[p].count("Section6"), 1) << p;
        EXPECT_EQ(doc.pages[p].textsOf("lblCurrentMinus5"), QStringList{" 2021 and earlier"});
        EXPECT_EQ(doc.pages[p].textsOf("lblCurrent"), QStringList{" 2026"});
        EXPECT_EQ(doc.pages[p].textsOf("Label5"), QStringList{"TOTAL"});
        EXPECT_EQ(doc.pages[p].textsOf("Label8"), QStringList{QString::number(p + 1)});
        EXPECT_EQ(doc.pages[p].textsOf("Label11"), QStringList{"7"});
    }
    EXPECT_EQ(doc.pages[0].textsOf("lblHeader"), QStringList{"Test Registry"});
    // Group totals: the sums of the counts (tumours of every code of the group).
    EXPECT_EQ(doc.pages[0].textsOf("Function4"), QStringList{"6"});
    // Text5 shows each sex row's column-1 share. The only tumour of 2021 and earlier is the female
    // one, so Female gets (100.00%).
    EXPECT_EQ(doc.pages[0].textsOf("Text5"), (QStringList{"(0.00%)", "(100.00%)", "(0.00%)", "(0.00%)"}));
    EXPECT_EQ(doc.pages[1].textsOf("Text1"), QStringList{"* Rows with zero values are suppressed."});
    // On the county page under suppression Ashland is gone, and 2 + 2 + 1 = 5 is the group total.
    EXPECT_EQ(doc.pages[6].textsOf("Text2"), (QStringList{"001", "003", "777"}));
    EXPECT_EQ(doc.pages[6].textsOf("Function4"), QStringList{"5"});

    // Prints the same document to PDF and counts the pages in the produced bytes.
    testsupport::PdfPrinter pdf;
    report::printDocument(doc, pdf.printer());
    EXPECT_EQ(testsupport::PdfPrinter::pageCount(pdf.bytes()), 7);
}

QUENDLE_DB_TEST(FrequencyReportTest);

} // namespace
