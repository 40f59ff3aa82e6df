/*
 * Tests buildCaseReport and bindCaseReport over the ReportsDb fixture. SetUp adds abstracts for
 * several facilities and years, rows() flattens each report row into one code|name|months|=total
 * string, and the tests compare those strings, the printed controls and a PDF's page count. The
 * same connection serves as both the main and the facility list database.
 */
#include "main/reports/CaseReport.h"
#include "main/reports/tests/ReportsFixture.h"
#include "platform/report/Paginator.h"
#include "platform/report/ReportRenderer.h"
#include "testsupport/PdfPrinter.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::reports;
using quendle::reports::testing::ReportsDb;
using SortBy = CaseReportOptions::SortBy;

namespace {

class CaseReportTest : public ReportsDb {
protected:
    void SetUp() override
    {
        ReportsDb::SetUp();
        // For the by-received cases the last argument's month counts: 20240220 puts this abstract
        // in February of 2024.
        addAbstract("H1", "20240115", 101, 0, "20240101", "20240220");
        addAbstract("H1", "20240120", 99);          // pending: counted
        addAbstract("H1", "20249999", 98);          // month 99: counted nowhere
        addAbstract("H1", "20240610", 97);          // void: never counted
        // Received 20250101, so by date received it falls in January of 2025, not 2024.
        addAbstract("H2", "20241201", 102, 0, "20240101", "20250101");
        addAbstract("H9", "20240505", 101);         // not in the facility list
        addAbstract("H1", "20230101", 101);         // another year
        // A null facility code gives no row in any case below.
        addAbstract(QVariant(), "20240101", 101);   // no facility code
    }
    // Each row: code, name and the non-zero months, then the total.
    QStringList rows(const CaseReportOptions& o)
    {
        const std::optional<report::DataTable> t = buildCaseReport(conn(), &conn(), o);
        if (!t)
            return {"<none>"};
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r) {
            QString line = t->value(r, "HospCode").toString() + "|" +
                           (t->value(r, "HospName").isNull() ? "<null>" : t->value(r, "HospName").toString());
            for (const char* m : {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})
                if (t->value(r, m).toLongLong() != 0)
                    line += QStringLiteral("|%1 %2").arg(m).arg(t->value(r, m).toLongLong());
            out << line + "|=" + t->value(r, "Total").toString();
        }
        return out;
    }
};

TEST_P(CaseReportTest, CountsPerFacilityAndMonth)
{
    const struct {
        CaseReportOptions options;
        QStringList rows;
    } cases[] = {
        {{"2024", false, SortBy::HospName, false}, {"H9|<null>|May 1|=1", "H1|Alpha Hospital|Jan 2|=2", "H2|Beta Clinic|Dec 1|=1"}},
        {{"2024", false, SortBy::HospCode, false}, {"H1|Alpha Hospital|Jan 2|=2", "H2|Beta Clinic|Dec 1|=1", "H9|<null>|May 1|=1"}},
        {{"2024", false, SortBy::TotalDescending, false}, {"H1|Alpha Hospital|Jan 2|=2", "H2|Beta Clinic|Dec 1|=1", "H9|<null>|May 1|=1"}},
        {{"2024", false, SortBy::HospCode, true},
         {"H1|Alpha Hospital|Jan 2|=2", "H2|Beta Clinic|Dec 1|=1", "H3|Central Hospital|=0", "H9|<null>|May 1|=1"}},
        // By the date received: only abstracts with a received date of the year.
        {{"2024", true, SortBy::HospCode, false}, {"H1|Alpha Hospital|Feb 1|=1"}},
        {{"2025", true, SortBy::HospCode, false}, {"H2|Beta Clinic|Jan 1|=1"}},
        {{"1999", false, SortBy::HospCode, false}, {"<none>"}},
        {{"", false, SortBy::HospCode, false}, {"<none>"}},
        {{"20'4", false, SortBy::HospCode, false}, {"<none>"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows(c.options), c.rows) << c.options.year.toStdString() << " " << int(c.options.sortBy);
}

// One facility's code stands in three forms: the abstracts' ten digits, the hospital code import's
// number and the Hospitals window's fifteen digits. The report names the facility whichever form
// each side holds; a code of zeros is a code of its own.
TEST_P(CaseReportTest, CodesThatDifferOnlyInLeadingZerosAreOneFacility)
{
    conn().execute("INSERT INTO HOSPCODES (value, label) VALUES ('101', 'Imported Hospital'), "
                   "('000000000000102', 'Added Hospital'), ('0', 'Zero Clinic')");
    // The two ten-digit 101s and the plain 101 merge into one row under the list's form 101,
    // totalling 3.
    addAbstract("0000000101", "20240301", 101);
    addAbstract("0000000101", "20240302", 101);
    addAbstract("101", "20240405", 101);
    addAbstract("0000000102", "20240301", 101);
    // Ten zeros match the list's 0 rather than being treated as empty, while the empty code gets a
    // row of its own with a null name.
    addAbstract("0000000000", "20240701", 101);
    addAbstract("", "20240801", 101);
    EXPECT_EQ(rows({"2024", false, SortBy::HospCode, false}),
              QStringList({"|<null>|Aug 1|=1", "0|Zero Clinic|Jul 1|=1", "000000000000102|Added Hospital|Mar 1|=1",
                           "101|Imported Hospital|Mar 2|Apr 1|=3", "H1|Alpha Hospital|Jan 2|=2",
                           "H2|Beta Clinic|Dec 1|=1", "H9|<null>|May 1|=1"}));
}

TEST_P(CaseReportTest, WithoutTheFacilityListTheCountedFacilitiesStay)
{
    // With no facility list, show all cannot add H3: only the three counted facilities remain, and
    // the first row has a null name.
    const std::optional<report::DataTable> t = buildCaseReport(conn(), nullptr, {"2024", false, SortBy::HospCode, true});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rowCount(), 3);
    EXPECT_TRUE(t->value(0, "HospName").isNull());
}

TEST_P(CaseReportTest, TheReportPrintsTheRowsAndTheirSums)
{
    const CaseReportOptions o{"2024", false, SortBy::HospName, false};
    report::ReportDefinition r = bindCaseReport(*buildCaseReport(conn(), &conn(), o), o, "Test Registry");
    EXPECT_EQ(r.orientation(), report::Orientation::Landscape);
    // A fixed time and the C locale keep the paginated texts stable.
    const report::Document doc = report::paginate(r, QDateTime(QDate(2026, 3, 4), QTime(9, 0)), QLocale::c());
    ASSERT_EQ(doc.pageCount(), 1);
    // H9's null name prints as an empty text.
    EXPECT_EQ(doc.textsOf("txtHospName"), (QStringList{"", "Alpha Hospital", "Beta Clinic"}));
    EXPECT_EQ(doc.textsOf("txtReportingHospCode"), (QStringList{"H9", "H1", "H2"}));
    EXPECT_EQ(doc.textsOf("txtJan"), (QStringList{"0", "2", "0"}));
    EXPECT_EQ(doc.textsOf("sumJan"), QStringList{"2"});
    // sumTotal is 2 + 1 + 1 over the three rows.
    EXPECT_EQ(doc.textsOf("sumTotal"), QStringList{"4"});
    const struct {
        const char* control;
        const char* text;
    } captions[] = {{"lblRegistryName", "Test Registry"},
                    {"lblTitle", "Case Reports Received by Facility"},
                    {"lblYear", "2024"},
                    {"lblDateReportBasedOn", "Date of Diagnosis"},
                    {"lblSortOrder", "Hospital Name"},
                    {"lblHosp", "Show Only Hospitals that Have Records"},
                    {"Label10", "Page:"},
                    {"Label9", "1"},
                    {"Label7", "TOTAL CASES"}};
    for (const auto& c : captions)
        EXPECT_EQ(doc.textsOf(c.control), QStringList{c.text}) << c.control;

    const CaseReportOptions all{"2024", true, SortBy::TotalDescending, true};
    const report::Document doc2 =
        report::paginate(bindCaseReport(*buildCaseReport(conn(), &conn(), all), all, "R"), QDateTime::currentDateTime());
    EXPECT_EQ(doc2.textsOf("lblDateReportBasedOn"), QStringList{"Date Case Report Recieved"});
    EXPECT_EQ(doc2.textsOf("lblSortOrder"), QStringList{"Total Cases for Facility"});
    EXPECT_EQ(doc2.textsOf("lblHosp"), QStringList{"Show All Hospitals"});
    // Only H1's received date of 20240220 falls in 2024, so February sums to 1.
    EXPECT_EQ(doc2.textsOf("sumFeb"), QStringList{"1"});

    testsupport::PdfPrinter pdf;
    // Printing the paginated document to PDF must give the same single page.
    report::printDocument(doc, pdf.printer());
    EXPECT_EQ(testsupport::PdfPrinter::pageCount(pdf.bytes()), 1);
}

QUENDLE_DB_TEST(CaseReportTest);

} // namespace
