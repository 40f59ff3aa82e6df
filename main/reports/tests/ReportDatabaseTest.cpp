/*
 * Tests how the report database is built. CreateReportsTables creates the work tables, then copies
 * the lookup tables of the validation-code connection into lnk tables; a repeat call empties the
 * tables and refills the copies. The fixture's setup has already made the tables once. The free
 * tests cover the message-box form of the step, which opens the report database under
 * QUENDLE_HOME, plus the temporary table definitions chosen by name and the error text format.
 */
#include "main/core/CoreState.h"
#include "main/reports/ReportDatabase.h"
#include "main/reports/tests/ReportsFixture.h"
#include "platform/error/AppError.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::reports;
using quendle::reports::testing::ReportsDb;

namespace {

class ReportDatabaseTest : public ReportsDb {};

TEST_P(ReportDatabaseTest, MakesTheWorkTablesAndFillsTheLookupCopies)
{
    const QStringList tables = reports().tables();
    for (const QString& t : reportTableNames())
        EXPECT_TRUE(reports().tableExists(t)) << t.toStdString();
    EXPECT_FALSE(reports().tableExists("CaseReport"));
    // Five work tables come first, then one lnk table for each lookup link name.
    EXPECT_EQ(reportTableNames().mid(0, 5),
              (QStringList{"FrequencyReport", "ImportLog", "ImportLogByDate", "casestatus", "CountOfCases"}));
    EXPECT_EQ(reportTableNames().mid(5), lookupLinkNames());
    EXPECT_EQ(reports().columns("ImportLogByDate").at(2), "TotalPending");
    EXPECT_EQ(reports().columns("ImportLog").size(), 16);
    EXPECT_EQ(reports().columns("casestatus").size(), 15);
    EXPECT_EQ(reports().columns("CountOfCases").size(), 15);
    EXPECT_EQ(reports().columns("FrequencyReport"), CreateTempReportsTable("FrequencyReport").columns());

    EXPECT_EQ(reportRows("SELECT value, label FROM lnkSexTab ORDER BY value"),
              (QStringList{"1|Male", "2|Female", "9|Unknown"}));
    // County numbers take the form of the county items.
    EXPECT_EQ(reportRows("SELECT countystate, countynum, countyname FROM lnkCountyTab ORDER BY countystate, countynum"),
              (QStringList{"*|999|County unknown", "MI|001|Alcona", "OH|001|Adams", "OH|003|Allen", "OH|005|Ashland"}));
    EXPECT_EQ(reports().count("SELECT * FROM lnkHospCodes"), 3);
}

TEST_P(ReportDatabaseTest, ASecondCallEmptiesTheTablesAndGivesWhatTheFirstGave)
{
    // The second call is tested against three things: a hand-made table outside the list, rows
    // already in the work tables, and a lookup row removed from the source.
    reports().execute("CREATE TABLE CaseReport (HospCode TEXT)");
    reports().execute("INSERT INTO CaseReport VALUES ('H1')");
    reports().execute("INSERT INTO FrequencyReport (GroupSeq, GroupHeader, Code, Label, Frequency1, Frequency2, "
                      "Frequency3, Frequency4, Frequency5, Frequency6, Total) VALUES (1, 'SEX', '1', 'Male', 0, 0, 0, 0, 0, 0, 0)");
    reports().execute("INSERT INTO casestatus VALUES (1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, '01/01/2024')");
    conn().execute("DELETE FROM SexTab WHERE value = '9'");

    ASSERT_NO_THROW(CreateReportsTables(reports(), conn()));
    // CaseReport and the work tables hold no rows afterwards, and lnkSexTab is copied anew without
    // code 9.
    EXPECT_EQ(reports().count("SELECT * FROM CaseReport"), 0);
    EXPECT_EQ(reports().count("SELECT * FROM FrequencyReport"), 0);
    EXPECT_EQ(reports().count("SELECT * FROM casestatus"), 0);
    EXPECT_EQ(reportRows("SELECT value FROM lnkSexTab ORDER BY value"), (QStringList{"1", "2"}));
}

TEST_P(ReportDatabaseTest, AMissingLookupTableIsRaisedAndTheWorkTablesStay)
{
    db::testkit::TestDatabase empty(engine());
    auto catvals = empty.connect();
    auto fresh = db::Connection::connect("Driver=SQLite;Database=" + db().tempPath() + "/fresh.sqlite",
                                         db::Connection::OpenOptions{true});
    // The lookup side is an empty database, so copying fails with AppError. casestatus and
    // ImportLog exist anyway, because the work tables are made before the lookups are read.
    EXPECT_THROW(CreateReportsTables(*fresh, *catvals), AppError);
    EXPECT_TRUE(fresh->tableExists("casestatus"));
    EXPECT_TRUE(fresh->tableExists("ImportLog"));
}

QUENDLE_DB_TEST(ReportDatabaseTest);

TEST(ReportDatabase, TheProgramStepShowsItsFailureInABox)
{
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath("mdbs"));
    // Points the program at a temporary home with an mdbs folder and an empty catvals database, so
    // copying the lookups fails.
    qputenv("QUENDLE_HOME", home.path().toUtf8());
    core::resetCoreState();
    auto catvals = db::Connection::connect("Driver=SQLite;Database=" + home.filePath("catvals.sqlite"),
                                           db::Connection::OpenOptions{true});
    core::coreState().gconCatvals = catvals;
    ui::ScriptedPrompter prompter;
    // This form shows the failure in a single message titled Quendle instead of throwing. The
    // report database is still created at mdbs/reports.sqlite with its work tables.
    CreateReportsTables(prompter);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_TRUE(prompter.lastMessage().text().startsWith("Error occurred while creating report tables. \nError number:"))
        << prompter.lastMessage().text().toStdString();
    EXPECT_EQ(prompter.lastMessage().title(), "Quendle");
    EXPECT_EQ(reportDatabasePath(), home.filePath("mdbs/reports.sqlite"));
    EXPECT_TRUE(reportConnection()->tableExists("FrequencyReport"));
    // Closes the connection and restores the core state and the environment so later tests start
    // from the defaults.
    closeReportConnection();
    core::resetCoreState();
    qunsetenv("QUENDLE_HOME");
}

TEST(ReportDatabase, TemporaryTablesByName)
{
    const struct {
        const char* name;
        int columns;
    } cases[] = {{"CaseReport", 15},      {"casereport", 15}, {"FREQUENCYREPORT", 19}, {"frequencyReport", 19},
                 {" CaseReport", 0},      {"Case Report", 0}, {"CaseReport ", 0},      {"", 0}};
    // Names match regardless of case but are otherwise exact, so a leading, inner or trailing
    // space, or an empty name, gives a table with no columns.
    for (const auto& c : cases)
        EXPECT_EQ(CreateTempReportsTable(c.name).columnCount(), c.columns) << c.name;
    EXPECT_EQ(CreateTempReportsTable("CaseReport").columnName(14), "Total");
    EXPECT_EQ(CreateTempReportsTable("FrequencyReport").columnName(18), "GroupFooter");
}

TEST(ReportDatabase, ErrorNumberTexts)
{
    // The text is the message, a line break, "Error number:", the number, a line break and the
    // description. 3021 gets a space after the colon; -2147217900 does not.
    EXPECT_EQ(errorNumberText("Error occurred while creating report. ", 3021, "No current record."),
              "Error occurred while creating report. \nError number: 3021\nNo current record.");
    EXPECT_EQ(errorNumberText("X. ", -2147217900, "Syntax error"), "X. \nError number:-2147217900\nSyntax error");
}

} // namespace
