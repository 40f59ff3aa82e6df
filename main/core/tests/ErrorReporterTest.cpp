#include "main/core/ActionGuard.h"
#include "main/core/ErrorReporter.h"
#include "main/core/tests/CoreDbFixture.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/ScriptedPrompter.h"
#include "testsupport/ExpectAppError.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::core;
using quendle::testsupport::caughtAppError;
using quendle::testsupport::expectAppError;

class ErrorReporterDb : public core::testing::CoreDb {};

TEST_P(ErrorReporterDb, RaiseRollsBackFirstThenThrows109)
{
    db::Transaction tx(conn());
    coreState().gblnInTransaction = true;
    conn().execute("UPDATE BaseIDs SET BaseID = 9");
    int number = 0;
    {
        const AppError e = expectAppError(
            109, [&] { ReportError(true, "No Abstract selected.", number, "SaveDisposition", recorder()); });
        EXPECT_EQ(e.description(), "No Abstract selected.");
        EXPECT_EQ(e.source(), "SaveDisposition");
        EXPECT_FALSE(coreState().gblnInTransaction);
    }
    EXPECT_EQ(number, 100);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(conn().count("SELECT * FROM BaseIDs WHERE BaseID = 9"), 0);
    EXPECT_TRUE(shown.empty());
}

TEST_P(ErrorReporterDb, NoRaiseShowsOneBoxTitledWithTheSource)
{
    int number = 0;
    ReportError(false, "Abstract contains missing values. Cannot dispose.", number, "SaveAbstract", recorder());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::make_tuple(QString("Abstract contains missing values. Cannot dispose."),
                                        QString("SaveAbstract"), MessageIcon::Critical));
    EXPECT_EQ(number, 0);
}

TEST_P(ErrorReporterDb, FailingRollbackRaisesItsOwnErrorAndKeepsTheFlag)
{
    coreState().gblnInTransaction = true; // but nothing open on the connection
    int number = 0;
    EXPECT_NE(caughtAppError([&] { ReportError(true, "x", number, "s", recorder()); }).number(), 109);
    EXPECT_TRUE(coreState().gblnInTransaction);
}

TEST_P(ErrorReporterDb, TheActionGuardReportsAndUndoesTheFlaggedTransaction)
{
    ui::ScriptedPrompter prompter;
    db::Transaction tx(conn());
    coreState().gblnInTransaction = true;
    conn().execute("UPDATE BaseIDs SET BaseID = 9");
    EXPECT_FALSE(RunGuarded(prompter, "cmdDispose_Click",
                            [] { throw AppError(109, "SaveDisposition", "No Abstract selected."); }));
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_FALSE(coreState().gblnInTransaction);
    EXPECT_EQ(conn().count("SELECT * FROM BaseIDs WHERE BaseID = 9"), 0);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(), "Error occurred in cmdDispose_Click\nNo Abstract selected. (109)");
    EXPECT_EQ(prompter.lastMessage().title(), "Quendle");
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);

    // A flag left set with nothing open does not stop the report.
    coreState().gblnInTransaction = true;
    EXPECT_FALSE(RunGuarded(prompter, "tmrLogout_Timer", [] { throw 1; }));
    EXPECT_EQ(prompter.messages().size(), 2u);
    EXPECT_FALSE(coreState().gblnInTransaction);
    EXPECT_TRUE(RunGuarded(prompter, "tmrLogout_Timer", [] {}));
    EXPECT_EQ(prompter.messages().size(), 2u);
}

TEST_P(ErrorReporterDb, AdoErrorTextHasFiveCarriageReturnLinesPerError)
{
    EXPECT_EQ(FormatAdoErrors(), "");
    EXPECT_THROW(conn().execute("SELECT * FROM missing_table"), AppError);
    const QString text = FormatAdoErrors();
    const QStringList lines = text.split('\r');
    ASSERT_EQ(lines.size(), 6); // five lines, each ended by CR (a description may hold line feeds)
    EXPECT_TRUE(lines[5].isEmpty());
    EXPECT_TRUE(lines[0].startsWith("Error #"));
    EXPECT_TRUE(lines[1].startsWith("   ") && lines[1].contains("missing_table"));
    EXPECT_EQ(lines[2], "   (Source: " + QString(engine() == db::Engine::SQLite ? "SQLite" : "PostgreSQL") + ")");
    EXPECT_TRUE(lines[3].startsWith("   (SQL State: "));
    EXPECT_TRUE(lines[4].startsWith("   (NativeError: "));
}

QUENDLE_DB_TEST(ErrorReporterDb);

TEST(BusyWait, PausesAtMostHalfASecond)
{
    std::vector<int> waits;
    SetBusyWaitSleeper([&](int ms) { waits.push_back(ms); });
    int zero = 0, five = 500, big = 100000, negative = -3;
    BusyWait(zero);
    BusyWait(five);
    BusyWait(big);
    BusyWait(negative);
    EXPECT_EQ(waits, (std::vector<int>{0, 500, 500, 0}));
    EXPECT_EQ(five, 500);
    SetBusyWaitSleeper({});
    QElapsedTimer t;
    t.start();
    int hundred = 100;
    BusyWait(hundred);
    EXPECT_GE(t.elapsed(), 90);
}
