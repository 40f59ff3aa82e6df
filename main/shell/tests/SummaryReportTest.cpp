/*
 * Tests CountDatabase and BuildLinkageReport: the database counts of patients, tumors, abstracts
 * and pending abstracts, the two ratios with two decimals on a one-page paginated report, and the
 * main command's VIEWER right check. The fixture creates minimal tables when they are missing,
 * fill inserts numbered rows, and text joins every text a named control shows in the document.
 */
#include "main/shell/SummaryReport.h"
#include "main/shell/testkit/ProgramFixture.h"
#include "platform/report/Paginator.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::core;

class SummaryReportDb : public core::testing::ProgramDb {
protected:
    void SetUp() override
    {
        ProgramDb::SetUp();
        // The tables are created only if the fixture's database lacks them, with just the columns
        // the counts read.
        if (!conn().tableExists("Patients"))
            conn().execute("CREATE TABLE Patients (PatientID INTEGER)");
        if (!conn().tableExists("medicalsum"))
            conn().execute("CREATE TABLE medicalsum (MedRefID INTEGER, PatientID INTEGER)");
        if (!conn().tableExists("abstracts"))
            conn().execute("CREATE TABLE abstracts (AbsRefID INTEGER, Status1 INTEGER, Status2 INTEGER)");
    }
    void fill(int patients, int tumors, const std::vector<std::pair<int, int>>& abstractStatuses)
    {
        for (int i = 1; i <= patients; ++i)
            conn().execute("INSERT INTO Patients (PatientID) VALUES (?)", {i});
        for (int i = 1; i <= tumors; ++i)
            conn().execute("INSERT INTO medicalsum (MedRefID, PatientID) VALUES (?, 1)", {i});
        int id = 0;
        for (const auto& [s1, s2] : abstractStatuses)
            conn().execute("INSERT INTO abstracts (AbsRefID, Status1, Status2) VALUES (?, ?, ?)", {++id, s1, s2});
    }
    QString text(const report::Document& d, const QString& control) const { return d.textsOf(control).join(""); }
};

TEST_P(SummaryReportDb, CountsAndRatiosOnThePage)
{
    std::vector<std::pair<int, int>> abstracts(6, {101, 0});
    abstracts.push_back({99, 0});
    abstracts.push_back({99, 0});
    abstracts.push_back({102, 4});
    // The six (101, 0) abstracts are not pending and the other four are, giving pending 4 out of
    // 10.
    abstracts.push_back({99, 8}); // both: counted once
    fill(3, 4, abstracts);
    const DatabaseCounts n = CountDatabase(conn());
    EXPECT_EQ(n.patients, 3);
    EXPECT_EQ(n.tumors, 4);
    EXPECT_EQ(n.abstracts, 10);
    EXPECT_EQ(n.pending, 4);

    // A fixed time keeps the pagination independent of the clock; only the "DATE: " prefix is
    // checked.
    const report::Document d = report::paginate(BuildLinkageReport(n, "NORTH REGISTRY"), QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
    ASSERT_EQ(d.pageCount(), 1);
    EXPECT_EQ(text(d, "lblRegistryName"), "NORTH REGISTRY");
    EXPECT_EQ(text(d, "lblCountPatient"), "3");
    EXPECT_EQ(text(d, "lblCountTumor"), "4");
    EXPECT_EQ(text(d, "lblCountAbstract"), "10");
    EXPECT_EQ(text(d, "lblCountPending"), "4");
    // 4 tumors over 3 patients gives 1.33, and 10 abstracts over 4 tumors gives 2.50.
    EXPECT_EQ(text(d, "lblTumorPerPatient"), "1.33");
    EXPECT_EQ(text(d, "lblAbstractPerTumor"), "2.50");
    EXPECT_EQ(text(d, "lblCountPatientCaption"), "A.    Total PATIENTS in Database");
    EXPECT_EQ(text(d, "lblTumorPerPatientCaption"), "TUMORS PER PATIENT (B/A) ");
    EXPECT_EQ(text(d, "lblPage"), "Page 1 of 1");
    EXPECT_TRUE(text(d, "lblDate").startsWith("DATE: "));
}

TEST_P(SummaryReportDb, RatiosStayEmptyWithoutADivisor)
{
    struct Case {
        DatabaseCounts counts;
        QString perPatient, perTumor;
    };
    // A zero divisor leaves a ratio empty: two patients and no tumors give 0.00 per patient but no
    // abstract ratio, and three tumors with three abstracts give 1.00.
    const Case cases[] = {
        {{0, 0, 0, 0}, "", ""},
        {{2, 0, 0, 0}, "0.00", ""},
        {{0, 3, 3, 1}, "", "1.00"},
    };
    for (const Case& c : cases) {
        const report::Document d = report::paginate(BuildLinkageReport(c.counts, "R"));
        EXPECT_EQ(text(d, "lblTumorPerPatient"), c.perPatient);
        EXPECT_EQ(text(d, "lblAbstractPerTumor"), c.perTumor);
    }
}

TEST_P(SummaryReportDb, TheCommandAsksForAViewerRight)
{
    addUser("NON", "Nobody");
    // NON is signed on without rights, so the linkage menu command is refused with the message
    // naming VIEWER.
    coreState().gstrUserID = "NON";
    EXPECT_EQ(MainCommands(*prompter).run("mnuLinkage"), MainCommands::Result::Refused);
    EXPECT_EQ(prompter->lastMessage().text(), "You do not have authorization to use this facility. [VIEWER]");
}

QUENDLE_DB_TEST(SummaryReportDb);
