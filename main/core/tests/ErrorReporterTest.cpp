#include "main/core/ActionGuard.h"
#include "main/core/ErrorReporter.h"
#include "main/core/testkit/CoreDbFixture.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/ScriptedPrompter.h"
#include "testsupport/ExpectAppError.h"

#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace quendle;
using namespace quendle::core;
using quendle::testsupport::caughtAppError;
using quendle::testsupport::expectAppError;

class ErrorReporterDb : public core::testing::CoreDb {};

TEST_P(ErrorReporterDb, RaiseThrows109AndTheRaisingWorkIsUndoneByItsScope)
{
    int number = 0;
    {
        const AppError e = expectAppError(109, [&] {
            db::Transaction tx(conn());
            conn().execute("UPDATE BaseIDs SET BaseID = 9");
            ReportError(true, "No Abstract selected.", number, "SaveDisposition", recorder());
            tx.commit();
        });
        EXPECT_EQ(e.description(), "No Abstract selected.");
        EXPECT_EQ(e.source(), "SaveDisposition");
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

// A guard reports after the failing action has left: its own writes are undone by then, and a
// transaction still open is a running job's and stays its own. Its box waits for the job's
// transaction to end (no box waits on the clerk while it holds the registry), unless the clerk
// decides that transaction (the import holding the registry for itself), where it comes at once.
TEST_P(ErrorReporterDb, TheActionGuardReportsAndLeavesARunningJobsTransactionAlone)
{
    const QString failed = "Error occurred in cmdDispose_Click\nNo Abstract selected. (109)";
    for (const bool clerkDecides : {false, true}) {
        SCOPED_TRACE(clerkDecides ? "the clerk decides the job's transaction" : "a job's transaction");
        ui::ScriptedPrompter prompter;
        std::optional<db::Transaction> job(std::in_place, conn());
        std::optional<db::ClerkDecidesTransaction> decides;
        if (clerkDecides)
            decides.emplace(conn());
        conn().execute("UPDATE BaseIDs SET BaseID = 7");
        EXPECT_FALSE(RunGuarded(prompter, "cmdDispose_Click", [this] {
            db::Transaction tx(conn());
            conn().execute("UPDATE BaseIDs SET BaseID = 9");
            throw AppError(109, "SaveDisposition", "No Abstract selected.");
        }));
        EXPECT_EQ(core::testing::messageTexts(prompter), clerkDecides ? QStringList{failed} : QStringList{});
        EXPECT_TRUE(conn().inTransaction());
        EXPECT_EQ(conn().count("SELECT * FROM BaseIDs WHERE BaseID = 9"), 0);
        EXPECT_GT(conn().count("SELECT * FROM BaseIDs WHERE BaseID = 7"), 0);

        // The log-out timer's tick failing inside the job does not end it either.
        EXPECT_FALSE(RunGuarded(prompter, "tmrLogout_Timer", [] { throw 1; }));
        EXPECT_TRUE(conn().inTransaction());
        decides.reset();
        job->commit();
        job.reset();
        ASSERT_EQ(prompter.messages().size(), 2u);
        EXPECT_EQ(prompter.messages()[0].text(), failed);
        EXPECT_EQ(prompter.messages()[0].title(), "Quendle");
        EXPECT_EQ(prompter.messages()[0].icon(), ui::Icon::Critical);
        EXPECT_EQ(prompter.messages()[1].text(), "Error occurred in tmrLogout_Timer\nUnexpected error. (-2147467259)");
        EXPECT_GT(conn().count("SELECT * FROM BaseIDs WHERE BaseID = 7"), 0);
        EXPECT_TRUE(RunGuarded(prompter, "tmrLogout_Timer", [] {}));
        EXPECT_EQ(prompter.messages().size(), 2u);
    }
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

// A progress bar or wait box marks a long job while it is shown by its own showing: a parent
// that hides or is not shown does not end the job; hiding or destroying the widget does.
TEST(LongJobWhileShown, FollowsTheWidgetsOwnShowingUntilItGoes)
{
    QWidget window;
    auto* bar = new QWidget(&window);
    bar->setVisible(false);
    LongJobWhileShown(bar);
    EXPECT_FALSE(LongJobGuard::running());
    bar->setVisible(true); // the window itself is not on screen yet
    EXPECT_TRUE(LongJobGuard::running());
    window.show();
    window.hide();
    EXPECT_TRUE(LongJobGuard::running());
    bar->setVisible(true); // already shown: still one job
    bar->setVisible(false);
    EXPECT_FALSE(LongJobGuard::running());

    auto box = std::make_unique<QWidget>();
    LongJobWhileShown(box.get());
    box->show();
    EXPECT_TRUE(LongJobGuard::running());
    box->close();
    EXPECT_FALSE(LongJobGuard::running());
    box->show();
    box.reset();
    EXPECT_FALSE(LongJobGuard::running());

    // Already shown when it is marked.
    QWidget shown;
    shown.show();
    LongJobWhileShown(&shown);
    EXPECT_TRUE(LongJobGuard::running());
}
