#include "main/core/ActionGuard.h"
#include "main/core/Connections.h"
#include "main/core/DataServices.h"
#include "main/core/TerminationSignals.h"
#include "main/core/testkit/AnotherProgramsTransaction.h"
#include "main/shell/EndOnTermination.h"
#include "main/shell/MainLoad.h"
#include "main/shell/frmQndAuthorize.h"
#include "main/shell/frmQuendle.h"
#include "main/shell/testkit/ProgramFixture.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/HeldWriteLock.h"
#include "platform/ui/Prompter.h"
#include "testsupport/CapturedLog.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <signal.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quendle;
using namespace quendle::core;

namespace {
// Runs events until done says so or twenty seconds have passed (a loaded machine takes its time).
bool processUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Runs events for a while: what was queued runs however slow the machine.
void processFor(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (!deadline.hasExpired());
}
// The main window, ended on the first signal through the program's own ending, its statements
// waiting waitMs for another program's write lock; no signal is repeated.
struct SignalEndsTheWindow {
    SignalEndsTheWindow(frmQuendle& window, int waitMs) : window(window), waitMs(waitMs)
    {
        coreState().gconMain->setBusyTimeout(waitMs);
        termination.setRepeatRoad(300, [](int) { ADD_FAILURE() << "no signal was repeated"; });
        QObject::connect(&termination, &TerminationSignals::received,
                         [this] { EndOnTermination(nullptr, &this->window); });
    }
    // Runs events until the window has closed, within a few waits.
    bool windowClosed()
    {
        QDeadlineTimer deadline(5 * waitMs);
        while (window.isVisible() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !window.isVisible();
    }

    frmQuendle& window;
    int waitMs;
    TerminationSignals termination;
    const testsupport::CapturedLog log;
};
} // namespace

class TerminationDb : public core::testing::ProgramDb {
protected:
    // ABC signed on, with its marks, on a main connection the closing closes; the main window's
    // load needs no edits.
    void signOnAbc()
    {
        conn().execute("UPDATE USERS SET LogonStatus = -1, DBExclusiveUse = -1 WHERE USERID = 'ABC'");
        auto& s = coreState();
        s.gblnClosing = false;
        s.gstrUserID = s.gstrLogonUserID = "ABC";
        s.gstrControlConnect = controlConnect;
        s.gstrCatvalsConnect = catvalsConnect;
        s.gconMain = db().connect();
        programHooks().InitEdits = [] { return true; };
    }
    // ABC added and signed on, and the main window loaded for it; none when the load failed.
    std::unique_ptr<frmQuendle> loadedMainWindow()
    {
        writeIni();
        addUser("ABC", "Abby", {0, 0, 0, 0, 0}, -1, -1);
        signOnAbc();
        auto window = std::make_unique<frmQuendle>(*prompter);
        if (window->Load() != MainLoadOutcome::Ready)
            return nullptr;
        return window;
    }
};

TEST_P(TerminationDb, SigtermAndSigintCloseTheMainWindowAndClearTheMarks)
{
    writeIni();
    addUser("ABC", "Abby", {0, 0, 0, 0, 0}, -1, -1);
    for (int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        signOnAbc();
        auto& s = coreState();
        frmQuendle window(*prompter);
        ASSERT_EQ(window.Load(), MainLoadOutcome::Ready);

        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::received, [&](int received) {
            EXPECT_EQ(received, number);
            EndOnTermination(nullptr, &window);
        });
        ASSERT_EQ(std::raise(number), 0);
        EXPECT_TRUE(processUntil([&] { return !window.isVisible(); }));
        EXPECT_TRUE(TerminationSignals::requested());
        EXPECT_TRUE(s.gblnClosing);
        EXPECT_FALSE(s.gconMain && s.gconMain->isOpen());
        EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE LogonStatus <> 0 OR DBExclusiveUse <> 0"), 0);
    }
    EXPECT_FALSE(TerminationSignals::requested()); // only while the handler is installed
}

// A long job's window events run under its work: a signal that arrives meanwhile ends the program
// once the job has ended, not from inside it.
TEST_P(TerminationDb, ASignalDuringALongJobEndsTheProgramWhenTheJobEnds)
{
    const auto loaded = loadedMainWindow();
    ASSERT_TRUE(loaded);
    frmQuendle& window = *loaded;
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, [&] { EndOnTermination(nullptr, &window); });

    auto job = std::make_unique<LongJobGuard>();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    processFor(2000);
    EXPECT_TRUE(window.isVisible()) << "ended inside the job";
    EXPECT_TRUE(TerminationSignals::requested());
    job.reset();
    EXPECT_TRUE(processUntil([&] { return !window.isVisible(); }));
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE LogonStatus <> 0 OR DBExclusiveUse <> 0"), 0);
}

// A signal that arrives while a long job lets no window event run is taken at the job's stop
// point: the job is asked to stop there (nobody answers its questions from then on), its stop
// reaches the action's guard without a word, and the program ends once the job has ended.
TEST_P(TerminationDb, AJobsStopPointTakesASignalNoEventLoopHasRead)
{
    const auto loaded = loadedMainWindow();
    ASSERT_TRUE(loaded);
    frmQuendle& window = *loaded;
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, [&] { EndOnTermination(nullptr, &window); });
    prompter->clear();
    {
        LongJobGuard job;
        EXPECT_TRUE(RunGuarded(*prompter, "cmdRun_Click", [] { StopPoint(); }));
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_FALSE(TerminationSignals::requested()); // no event taken yet
        EXPECT_TRUE(StopRequested());
        EXPECT_TRUE(ui::nobodyToAnswer());
        EXPECT_FALSE(RunGuarded(*prompter, "cmdRun_Click", [] { StopPoint(); }));
        processFor(150);
        EXPECT_TRUE(window.isVisible()) << "ended inside the job";
    }
    EXPECT_TRUE(processUntil([&] { return !window.isVisible(); }));
    EXPECT_TRUE(prompter->messages().empty());
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE LogonStatus <> 0 OR DBExclusiveUse <> 0"), 0);
}

// A signal repeated while the first one's ending runs or is on its way (a log-out followed by a
// shut-down, Ctrl+C pressed twice) changes nothing. Repeated once the ending has been held up past
// its limit (a job that does not stop), it ends the program at once; the ending then runs once.
TEST_P(TerminationDb, ARepeatedSignalEndsAtOnceOnlyAnEndingHeldUp)
{
    const auto loaded = loadedMainWindow();
    ASSERT_TRUE(loaded);
    frmQuendle& window = *loaded;
    TerminationSignals termination;
    std::vector<int> atOnce;
    const auto endAtOnce = [&](int number) { atOnce.push_back(number); };
    // Long while the repeat right after the first comes, so that it is soon however slow the
    // machine; short before the late one.
    termination.setRepeatRoad(60'000, endAtOnce);
    int endings = 0;
    QObject::connect(&termination, &TerminationSignals::received, [&] {
        ++endings;
        EndOnTermination(nullptr, &window);
    });

    auto job = std::make_unique<LongJobGuard>(); // a job that does not stop
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(processUntil([] { return TerminationSignals::requested(); }));
    ASSERT_EQ(std::raise(SIGINT), 0);
    processFor(100);
    EXPECT_TRUE(atOnce.empty());
    EXPECT_TRUE(window.isVisible());
    termination.setRepeatRoad(300, endAtOnce);
    processFor(300);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(processUntil([&] { return !atOnce.empty(); }));
    EXPECT_EQ(atOnce, std::vector<int>{SIGTERM});

    job.reset();
    EXPECT_TRUE(processUntil([&] { return !window.isVisible(); }));
    ASSERT_EQ(std::raise(SIGINT), 0); // while the program's end goes on
    processFor(100);
    EXPECT_EQ(endings, 1);
    EXPECT_EQ(atOnce, std::vector<int>{SIGTERM});
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE LogonStatus <> 0 OR DBExclusiveUse <> 0"), 0);
}

// Ending at once, the program gives back its marks and locks on the main connection. A job's
// transaction open there (its writes, a write of it that failed) is undone first:
// the process's end would undo the marks given back inside it too.
TEST_P(TerminationDb, EndingAtOnceUndoesAJobsTransactionAndGivesTheMarksBack)
{
    addUser("ABC", "Abby", {0, 0, 0, 0, 0}, -1, -1);
    const QString marked = "SELECT 1 FROM USERS WHERE LogonStatus <> 0 OR DBExclusiveUse <> 0";
    const QString locked = "SELECT TABLENAME FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'";
    const struct {
        const char* job;
        bool inTransaction;
        bool writeFails;
    } cases[] = {
        {"no job", false, false},
        {"a job's writes", true, false},
        {"a job whose write failed", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        signOnAbc();
        DataServices().setMainConnection(coreState().gconMain);
        DataServices().setUserID("ABC");
        ASSERT_TRUE(DataServices().lockTables("ABS"));
        std::optional<db::Transaction> job;
        if (c.inTransaction) {
            // Table groups are taken in transactions of their own, before the job's.
            ASSERT_TRUE(DataServices().lockTables("MED"));
            job.emplace(*coreState().gconMain);
            coreState().gconMain->execute("UPDATE USERS SET NAME = 'Job' WHERE USERID = 'ABC'");
            if (c.writeFails)
                coreState().gconMain->failTransaction();
        }
        EXPECT_TRUE(GiveBackAtOnce());
        EXPECT_FALSE(coreState().gconMain->inTransaction());
        EXPECT_EQ(conn().count(marked), 0);
        EXPECT_EQ(conn().count(locked), 0);
        EXPECT_EQ(conn().scalar("SELECT NAME FROM USERS WHERE USERID = 'ABC'").toString(), "Abby");
        job.reset();
    }
    CloseMainConnection();
    EXPECT_FALSE(GiveBackAtOnce());
}

// A job that does not stop, inside its transaction when the signal is repeated once the ending has
// been held up: the road that ends the program at once undoes the job's writes and gives back the
// marks and locks (the process's end is left out here); the ending then goes on once the job ends.
TEST_P(TerminationDb, ARepeatedSignalUndoesAJobsTransactionAndGivesTheMarksBack)
{
    const auto loaded = loadedMainWindow();
    ASSERT_TRUE(loaded);
    frmQuendle& window = *loaded;
    auto& main = *coreState().gconMain;
    DataServices().setMainConnection(coreState().gconMain);
    DataServices().setUserID("ABC");
    ASSERT_TRUE(DataServices().lockTables("ABS"));
    TerminationSignals termination;
    std::optional<bool> gaveBack;
    termination.setRepeatRoad(300, [&](int) { gaveBack = GiveBackAtOnce(); });
    QObject::connect(&termination, &TerminationSignals::received, [&] { EndOnTermination(nullptr, &window); });

    auto job = std::make_unique<LongJobGuard>();
    ASSERT_TRUE(DataServices().lockTables("MED"));
    auto work = std::make_unique<db::Transaction>(main);
    main.execute("UPDATE USERS SET NAME = 'Job' WHERE USERID = 'ABC'");
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(processUntil([] { return TerminationSignals::requested(); }));
    processFor(300);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(processUntil([&] { return gaveBack.has_value(); }));
    EXPECT_TRUE(*gaveBack);
    EXPECT_FALSE(main.inTransaction());
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE LogonStatus <> 0 OR DBExclusiveUse <> 0"), 0);
    EXPECT_EQ(conn().count("SELECT 1 FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'"), 0);
    EXPECT_EQ(conn().scalar("SELECT NAME FROM USERS WHERE USERID = 'ABC'").toString(), "Abby");

    work.reset();
    job.reset();
    EXPECT_TRUE(processUntil([&] { return !window.isVisible(); }));
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE LogonStatus <> 0 OR DBExclusiveUse <> 0"), 0);
}

// SQLite: another program holds the registry's write lock, so the ending's giving back of the marks
// waits for it. A signal repeated once the ending has been held up past its limit is taken by that
// wait, which gives up at once: the program ends without waiting the lock out, says on the standard
// error what it could not give back, and the marks stay, as they must while the lock lasts.
TEST_P(TerminationDb, ARepeatedSignalEndsTheEndingsWaitForAnotherProgramsWriteLock)
{
    if (engine() != db::Engine::SQLite)
        GTEST_SKIP() << "a server has no registry-wide write lock";
    const auto loaded = loadedMainWindow();
    ASSERT_TRUE(loaded);
    frmQuendle& window = *loaded;
    TerminationSignals termination;
    // Limit shortened; the ending runs when the repeat comes, so nothing ends it from outside.
    termination.setRepeatRoad(300, [](int) { ADD_FAILURE() << "ended at once from outside the running ending"; });
    QObject::connect(&termination, &TerminationSignals::received, [&] { EndOnTermination(nullptr, &window); });
    const testsupport::CapturedLog log;

    auto lock = std::make_unique<db::testkit::HeldWriteLock>(db().connectionString());
    QElapsedTimer took;
    took.start();
    std::thread repeat([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        ::kill(::getpid(), SIGTERM);
    });
    ASSERT_EQ(std::raise(SIGTERM), 0);
    const bool ended = processUntil([&] { return !window.isVisible(); });
    repeat.join();

    EXPECT_TRUE(ended);
    EXPECT_LT(took.elapsed(), 5000) << "the ending waited the lock out";
    EXPECT_FALSE(coreState().gconMain && coreState().gconMain->isOpen());
    EXPECT_TRUE(log.text().contains("the locks that could not be given back stay in the registry until an "
                                    "administrator clears them: QuendleSetup --clear-marks --sign-ons ABC"))
        << log.text().toStdString();
    lock.reset();
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE LogonStatus <> 0"), 1);
}

// SQLite: the clerk's save waits for another program's write lock when a log-out's signal comes,
// and the signal is repeated while it still waits: the wait takes both. A repeat that came past
// the limit after the first ends the program at once (the wait gives up first); one that came
// soon after it changes nothing, and the save waits its time out.
TEST_P(TerminationDb, SignalsThatCameDuringALockWaitAreTakenAsFirstAndRepeat)
{
    if (engine() != db::Engine::SQLite)
        GTEST_SKIP() << "a server has no registry-wide write lock";
    addUser("ABC", "Abby", {0, 0, 0, 0, 0}, -1, -1);
    const struct {
        const char* name;
        int repeatAfterMs;
        int heldUpLimitMs; // long for the soon repeat, so that a slow machine cannot make it late
        bool endsAtOnce;
    } cases[] = {
        {"repeated past the limit", 700, 300, true},
        {"repeated soon", 50, 60'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signOnAbc();
        auto& main = *coreState().gconMain;
        main.setBusyTimeout(2500);
        TerminationSignals termination;
        std::vector<int> atOnce;
        termination.setRepeatRoad(c.heldUpLimitMs, [&](int number) { atOnce.push_back(number); });
        auto lock = std::make_unique<db::testkit::HeldWriteLock>(db().connectionString());
        std::thread raising([&c] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::kill(::getpid(), SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(c.repeatAfterMs));
            ::kill(::getpid(), SIGTERM);
        });
        QElapsedTimer took;
        took.start();
        EXPECT_THROW(main.execute("UPDATE USERS SET NAME = 'Saved' WHERE USERID = 'ABC'"), AppError);
        const qint64 waited = took.elapsed();
        raising.join();
        EXPECT_TRUE(TerminationSignals::requested());
        processFor(100);
        if (c.endsAtOnce) {
            EXPECT_LT(waited, 2000) << "the save waited the lock out";
            EXPECT_EQ(atOnce, std::vector<int>{SIGTERM});
        } else {
            EXPECT_GE(waited, 2500);
            EXPECT_TRUE(atOnce.empty());
        }
        lock.reset();
        CloseMainConnection();
    }
}

// SQLite: one signal while another program holds the registry's write lock. The ending's giving
// back of the marks waits that lock out once; its later writes do not wait again: the program ends
// after one wait, and what it could not give back stays, named on the standard error with its
// remedy.
TEST_P(TerminationDb, OneSignalWaitsOutAnotherProgramsWriteLockOnce)
{
    if (engine() != db::Engine::SQLite)
        GTEST_SKIP() << "a server has no registry-wide write lock";
    const auto loaded = loadedMainWindow();
    ASSERT_TRUE(loaded);
    constexpr int kWaitMs = 2000;
    SignalEndsTheWindow ending(*loaded, kWaitMs);

    auto lock = std::make_unique<db::testkit::HeldWriteLock>(db().connectionString());
    QElapsedTimer took;
    took.start();
    ASSERT_EQ(std::raise(SIGTERM), 0);

    EXPECT_TRUE(ending.windowClosed());
    EXPECT_GE(took.elapsed(), kWaitMs);
    EXPECT_LT(took.elapsed(), 2 * kWaitMs) << "the ending waited the lock out more than once";
    EXPECT_TRUE(ending.log.text().contains("the locks that could not be given back stay in the registry until an "
                                           "administrator clears them: QuendleSetup --clear-marks --sign-ons ABC"))
        << ending.log.text().toStdString();
    lock.reset();
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE LogonStatus <> 0"), 1);
}

// SQLite: the clerk's save already waits for another program's write lock when a log-out's signal
// comes, and runs its wait out; the other program lets go a moment later. Only the time waited after
// the signal counts as the ending's one wait: the ending's sign-off still waits for the lock and,
// once the other program has let go, gives the marks back.
TEST_P(TerminationDb, OnlyTheTimeWaitedAfterTheSignalCountsAsTheEndingsWait)
{
    if (engine() != db::Engine::SQLite)
        GTEST_SKIP() << "a server has no registry-wide write lock";
    const auto loaded = loadedMainWindow();
    ASSERT_TRUE(loaded);
    constexpr int kWaitMs = 2000;
    SignalEndsTheWindow ending(*loaded, kWaitMs);

    // The signal three quarters into the save's wait; the lock held past the save's wait and let go
    // half a wait before one whole wait has passed since the signal.
    db::testkit::BriefWriteLock lock(db().connectionString(), std::chrono::milliseconds(kWaitMs * 5 / 4));
    std::thread raising([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs * 3 / 4));
        ::kill(::getpid(), SIGTERM);
    });
    EXPECT_THROW(coreState().gconMain->execute("UPDATE USERS SET NAME = 'Saved' WHERE USERID = 'ABC'"), AppError);
    raising.join();
    ASSERT_TRUE(TerminationSignals::requested());

    EXPECT_TRUE(ending.windowClosed());
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE LogonStatus <> 0 OR DBExclusiveUse <> 0"), 0)
        << ending.log.text().toStdString();
    EXPECT_EQ(conn().scalar("SELECT NAME FROM USERS WHERE USERID = 'ABC'").toString(), "Abby");
}

// SQLite: the clerk's save waits for another program's write lock when a log-out's signal comes, and
// the signal is repeated past the limit: the program ends at once on its own road, the wait giving up
// and the marks staying while the lock lasts. The standard error names what stays and the command that
// clears it, with the user's ID, as the other endings do.
TEST_P(TerminationDb, EndingAtOnceDuringASavesWaitNamesTheRemedy)
{
    if (engine() != db::Engine::SQLite)
        GTEST_SKIP() << "a server has no registry-wide write lock";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto saveWhileTheSignalIsRepeated = [this] {
        addUser("ABC", "Abby", {0, 0, 0, 0, 0}, -1, -1);
        signOnAbc();
        auto& main = *coreState().gconMain;
        main.setBusyTimeout(3000);
        TerminationSignals termination;
        termination.setRepeatRoad(300, EndAtOnce); // the program's own road, its limit shortened
        db::testkit::HeldWriteLock lock(db().connectionString());
        std::thread raising([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::kill(::getpid(), SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            ::kill(::getpid(), SIGTERM);
        });
        try {
            main.execute("UPDATE USERS SET NAME = 'Saved' WHERE USERID = 'ABC'");
        } catch (const AppError&) {
        }
        raising.join();
        processFor(2000);
    };
    EXPECT_EXIT(saveWhileTheSignalIsRepeated(), ::testing::KilledBySignal(SIGTERM),
                "stay in the registry until an administrator clears them: QuendleSetup --clear-marks --sign-ons ABC");
}

// PostgreSQL: another workstation's open transaction holds the rows of the program's marks (the
// user's USERS row, the cases it locked) when a log-out's signal comes, or when the user exits. The
// ending waits for them only briefly, whatever the rows: the program ends while that transaction is
// still open, the marks and locks stay, and each of them is named once with its remedy, on the
// standard error (and at Exit in its one box).
TEST_P(TerminationDb, AnEndingWaitsBrieflyForRowsAnotherTransactionHolds)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "an embedded registry's ending waits for its write lock once";
    writeIni();
    addUser("ABC", "Abby", {0, 0, 0, 0, 0}, -1, -1);
    dataobjects::createCaseTables(conn(), dataobjects::testkit::smallLayout().build());
    conn().execute("INSERT INTO PATIENTS (PatientID) VALUES (9055), (9056), (9057)");
    const QString marks = "SELECT USERID FROM USERS WHERE LogonStatus <> 0 AND DBExclusiveUse <> 0 UNION ALL "
                          "SELECT CaseLockedBy FROM PATIENTS WHERE CaseLockedBy IS NOT NULL";
    const QStringList stays{
        "The sign-on mark of user ABC stays. An administrator can clear it with: QuendleSetup --clear-marks "
        "--sign-ons ABC",
        "The exclusive use of the registry database stays. An administrator can clear it with: QuendleSetup "
        "--clear-marks",
        "The lock on case 9055 stays. An administrator can release it in Administration > Unlock Case/Abstract.",
        "The lock on case 9056 stays. An administrator can release it in Administration > Unlock Case/Abstract.",
        "The lock on case 9057 stays. An administrator can release it in Administration > Unlock Case/Abstract.",
    };
    for (const bool signal : {true, false}) {
        SCOPED_TRACE(signal ? "SIGTERM" : "Exit");
        conn().execute("UPDATE PATIENTS SET CaseLockedBy = NULL");
        signOnAbc();
        frmQuendle window(*prompter);
        ASSERT_EQ(window.Load(), MainLoadOutcome::Ready);
        DataServices().setMainConnection(coreState().gconMain);
        DataServices().setUserID("ABC");
        for (const char* id : {"9055", "9056", "9057"})
            ASSERT_TRUE(DataServices().lockCase(id));
        ASSERT_EQ(conn().count(marks), 4);
        // Held until let go, fifteen seconds at most.
        core::testing::AnotherProgramsTransaction other(
            db().connectionString(),
            {"UPDATE USERS SET NAME = NAME WHERE USERID = 'ABC'",
             "UPDATE PATIENTS SET CaseLockedTime = CaseLockedTime WHERE PatientID IN (9055, 9056, 9057)"},
            std::chrono::seconds(15));
        ASSERT_TRUE(core::testing::oneTransactionStillOpen(conn()));
        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::received, [&] { EndOnTermination(nullptr, &window); });
        prompter->clear();
        const testsupport::CapturedLog log;

        if (signal) {
            ASSERT_EQ(std::raise(SIGTERM), 0);
            EXPECT_TRUE(processUntil([&] { return !window.isVisible(); }));
        } else {
            window.mnuMainExit();
        }
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(core::testing::oneTransactionStillOpen(conn()))
            << "the ending waited for the other transaction's end";
        other.letGo();
        EXPECT_EQ(other.finish(), QString());

        EXPECT_EQ(conn().count(marks), 4);
        for (const QString& line : stays)
            EXPECT_EQ(log.text().count("Quendle: " + line), 1) << line.toStdString() << "\n"
                                                               << log.text().toStdString();
        if (signal)
            EXPECT_TRUE(prompter->messages().empty()) << shownTexts().join("|").toStdString();
        else
            EXPECT_EQ(shownTexts(),
                      QStringList{"Quendle could not give back everything it held in the registry "
                                  "database:\n\n" +
                                  stays.join("\n\n")});
    }
}

TEST_P(TerminationDb, ASignalAtTheLogonWindowCancelsIt)
{
    loadDeliveredLayout();
    coreState().gconMain.reset();
    addUserWithPassword("ABC", "Abby Brown", "SECRET1");
    writeIni();
    StartupSequence startup(*prompter, *settings);
    ASSERT_EQ(startup.run(), StartupOutcome::ShowLogon);
    frmQndAuthorize logon(*prompter, startup);
    logon.show();
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, [&] { EndOnTermination(&logon, nullptr); });
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(processUntil([&] { return !logon.isVisible(); }));
    EXPECT_EQ(logon.result(), QDialog::Rejected);
    EXPECT_FALSE(coreState().gconMain);
    EXPECT_EQ(conn().count("SELECT 1 FROM USERS WHERE LogonStatus <> 0"), 0);
}

TEST_P(TerminationDb, WhileEndingOnASignalErrorsAreNotShownInABox)
{
    TerminationSignals termination;
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_TRUE(processUntil([] { return TerminationSignals::requested(); }));
    EXPECT_FALSE(RunGuarded(*prompter, "cmdOk_Click", [] { throw std::runtime_error("gone"); }));
    EXPECT_TRUE(prompter->messages().empty());
}

QUENDLE_DB_TEST(TerminationDb);
