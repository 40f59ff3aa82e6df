#include "main/core/ActionGuard.h"
#include "main/core/DataServices.h"
#include "main/core/KeptReleaseRetry.h"
#include "main/core/LogonState.h"
#include "main/core/testkit/AnotherProgramsTransaction.h"
#include "main/shell/Commands.h"
#include "main/shell/MainLoad.h"
#include "main/shell/frmQuendle.h"
#include "main/shell/testkit/EndingRoads.h"
#include "main/shell/testkit/ProgramFixture.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/LockWaits.h"
#include "platform/db/testkit/RefusedUpdates.h"
#include "platform/db/testkit/TestDatabase.h"
#include "platform/db/testkit/ThrowawayServer.h"
#include "platform/ui/WindowRegistry.h"
#include "setup/lib/RegistrySetup.h"
#include "testsupport/CapturedLog.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTimer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <optional>

using namespace quendle;
using namespace quendle::core;

class ServerRestart : public core::testing::ProgramDb {
protected:
    void SetUp() override
    {
        ProgramDb::SetUp();
        if (engine() != db::Engine::PostgreSQL)
            GTEST_SKIP() << "a SQLite file has no server";
    }
    // The program's state for the user, signed on (marked), on connections the closing closes.
    void signedOn(const QString& user, const QString& marks)
    {
        writeIni();
        conn().execute("UPDATE USERS SET " + marks + " WHERE USERID = ?", {user});
        useProgramsOwnMain();
        auto& s = coreState();
        s.gstrUserID = s.gstrLogonUserID = user;
        s.gstrControlConnect = controlConnect;
        s.gstrCatvalsConnect = catvalsConnect;
        programHooks().InitEdits = [] { return true; };
    }
    // The main window loaded for ABC, signed on and holding the exclusive use.
    std::unique_ptr<frmQuendle> signedOnWindow()
    {
        signedOn("ABC", "LogonStatus = -1, DBExclusiveUse = -1");
        auto window = std::make_unique<frmQuendle>(*prompter);
        EXPECT_EQ(window->Load(), MainLoadOutcome::Ready);
        return window;
    }
    // The server ends every session of the workstation while it sits idle, as a restart does.
    void endWorkstationSessions()
    {
        auto& s = coreState();
        QVariantList databases;
        for (const auto& c : {s.gconMain, s.gconControl, s.gconCatvals})
            if (c)
                databases << c->databaseName();
        ASSERT_EQ(databases.size(), 3);
        auto admin = db().connect();
        QVariantList sessions;
        admin->readRows("SELECT pid FROM pg_stat_activity WHERE datname IN (?, ?, ?) AND pid <> pg_backend_pid()",
                        databases, [&](const QSqlQuery& q) { sessions << q.value(0); });
        EXPECT_GE(sessions.size(), 2); // control and validation codes; main is out already
        // Each waits until its server process has ended.
        for (const QVariant& pid : sessions)
            admin->scalar("SELECT pg_terminate_backend(?, 10000)", {pid});
    }
    qint64 marksOfAbc()
    {
        return conn().count("SELECT 1 FROM USERS WHERE USERID = 'ABC' AND (LogonStatus <> 0 OR DBExclusiveUse <> 0)");
    }
    // The main window's timer of the releases kept for the server's return strikes, as the
    // window wires it.
    static void keptReleasesTimerStrikes(frmQuendle& window)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(window.tmrKeptReleases, "timeout"));
    }
    // Case 9055 locked by ABC's window, which closes while the server is out of reach (down):
    // the release is kept for the server's return.
    void caseLockKeptDuringAnOutage(std::optional<db::testkit::ServerOutOfReach>& down)
    {
        ASSERT_TRUE(DataServices().lockCase("9055"));
        down.emplace(*coreState().gconMain);
        EXPECT_THROW(DataServices().unlockCase("9055"), AppError);
        EXPECT_EQ(DataServices().leftLocks(), 1);
    }
    QVariant caseLockOf9055() { return conn().scalar("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 9055"); }
    void addCase9055()
    {
        dataobjects::createCaseTables(conn(), dataobjects::testkit::smallLayout().build());
        conn().execute("INSERT INTO PATIENTS (PatientID) VALUES (9055)");
    }
    // Cases 9055 to 9058 locked by ABC's windows, whose releases the server refused at their
    // closing: kept for the retry.
    void fourCaseReleasesKept()
    {
        using db::testkit::RefusedUpdates;
        dataobjects::createCaseTables(conn(), dataobjects::testkit::smallLayout().build());
        conn().execute("INSERT INTO PATIENTS (PatientID) VALUES (9055), (9056), (9057), (9058)");
        for (const char* id : kFourCases)
            ASSERT_TRUE(DataServices().lockCase(id));
        RefusedUpdates cases(conn(), "PATIENTS", "OLD.CaseLockedBy IS NOT NULL AND NEW.CaseLockedBy IS NULL",
                             RefusedUpdates::As::WriteConflict, 4 * dataservices::DataServices::kReleaseTries);
        for (const char* id : kFourCases)
            EXPECT_FALSE(DataServices().unlockCase(id));
        EXPECT_EQ(DataServices().leftLocks(), 4);
    }
    static constexpr const char* kFourCases[] = {"9055", "9056", "9057", "9058"};
    qint64 fourCasesLocked()
    {
        return conn().count("SELECT 1 FROM PATIENTS WHERE PatientID BETWEEN 9055 AND 9058 AND CaseLockedBy = 'ABC'");
    }
    // Another workstation's open transaction holding the four cases' rows, fifteen seconds at most.
    std::unique_ptr<core::testing::AnotherProgramsTransaction> fourCaseRowsHeld()
    {
        return std::make_unique<core::testing::AnotherProgramsTransaction>(
            db().connectionString(),
            QStringList{"UPDATE PATIENTS SET CaseLockedTime = CaseLockedTime WHERE PatientID BETWEEN 9055 AND 9058"},
            std::chrono::seconds(15));
    }
    // ABC's locks on case 9055, abstract 9155 and table group ABS, and its exclusive use, whose
    // releases the server out of reach kept for its return; it answers again, and the workstation's
    // session is still the one the server ended.
    void fourKindsOfReleasesKeptDuringAnOutage()
    {
        addCase9055();
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID) VALUES (9155)");
        core::testing::freeTableGroup(conn(), "ABS");
        ASSERT_TRUE(DataServices().lockCase("9055"));
        ASSERT_TRUE(DataServices().lockAbstract("9155"));
        ASSERT_TRUE(DataServices().lockTables("ABS"));
        {
            db::testkit::ServerOutOfReach down(*coreState().gconMain);
            for (const auto& release : std::initializer_list<std::function<void()>>{
                     [] { DataServices().unlockCase("9055"); }, [] { DataServices().unlockAbstract("9155"); },
                     [] { DataServices().unlockTables("ABS"); }, [] { ReleaseExclusiveUse("ABC"); }}) {
                try {
                    release();
                } catch (const AppError& e) {
                    EXPECT_TRUE(db::isConnectionLost(e)) << e.description().toStdString();
                }
            }
        }
        EXPECT_EQ(DataServices().leftLocks(), 3);
        EXPECT_TRUE(coreState().gconMain->sessionLost());
        EXPECT_EQ(fourKindsHeld(), 4);
    }
    // How many of the four are still ABC's.
    qint64 fourKindsHeld()
    {
        return conn().count("SELECT 1 FROM PATIENTS WHERE PatientID = 9055 AND CaseLockedBy = 'ABC'") +
            conn().count("SELECT 1 FROM ABSTRACTS WHERE AbsRefID = 9155 AND AbstractLockedBy = 'ABC'") +
            conn().count("SELECT 1 FROM LOCKMANAGER WHERE TABLENAME = 'ABS' AND LOCKSTATUS = 'L' AND USERID = 'ABC'") +
            conn().count("SELECT 1 FROM USERS WHERE USERID = 'ABC' AND DBExclusiveUse <> 0");
    }
    // Another workstation's open transaction holding the rows of the four, fifteen seconds at most.
    std::unique_ptr<core::testing::AnotherProgramsTransaction> fourKindsOfRowsHeld()
    {
        return std::make_unique<core::testing::AnotherProgramsTransaction>(
            db().connectionString(),
            QStringList{"UPDATE PATIENTS SET CaseLockedTime = CaseLockedTime WHERE PatientID = 9055",
                        "UPDATE ABSTRACTS SET AbstractLockedT = AbstractLockedT WHERE AbsRefID = 9155",
                        "UPDATE LOCKMANAGER SET LOCKTIME = LOCKTIME WHERE TABLENAME = 'ABS'",
                        "UPDATE USERS SET DBExclusiveUse = DBExclusiveUse WHERE USERID = 'ABC'"},
            std::chrono::seconds(15));
    }
    // The next action after the server's return: finding a case (its command stands in for the window).
    void theNextAction()
    {
        bool opened = false;
        MainCommands::setHandler("cmdOpenCase", [&] { opened = true; });
        EXPECT_EQ(MainCommands(*prompter).run("mnuFindCase"), MainCommands::Result::Done);
        EXPECT_TRUE(opened);
    }
    // A try of the kept releases waits about a second and a half in all for held rows, however many
    // it runs: well under four such waits, with room for a loaded machine.
    static constexpr qint64 kBriefTryBoundMs = 4000;
    // Such a try, then an ending's giving back with its own brief wait.
    static constexpr qint64 kBriefTryThenEndingBoundMs = kBriefTryBoundMs + kEndingLockWait.count() + 1000;
    // A try of the kept releases (tryThem: the retry, or the action that opens the session again)
    // while another workstation's open transaction holds their rows ends within the brief bound,
    // that transaction still open, nothing said; the releases stay kept for the next try.
    void expectABriefTryKeepingThem(const std::function<void()>& tryThem, qsizetype keptLocks)
    {
        QElapsedTimer took;
        took.start();
        tryThem();
        EXPECT_LT(took.elapsed(), kBriefTryBoundMs);
        EXPECT_TRUE(core::testing::oneTransactionStillOpen(conn())) << "the try waited for the other's end";
        EXPECT_TRUE(prompter->messages().empty()) << shownTexts().join("|").toStdString();
        EXPECT_EQ(DataServices().leftLocks(), keptLocks);
        EXPECT_TRUE(coreState().gconMain->workWaitsForServer());
    }
    // That transaction over, the retry gives them back (held: how many are still ABC's), nothing
    // said, and Exit leaves no mark.
    void expectTheRetryGivesThemBack(frmQuendle& window, const std::function<qint64()>& held)
    {
        keptReleasesTimerStrikes(window);
        EXPECT_TRUE(prompter->messages().empty()) << shownTexts().join("|").toStdString();
        EXPECT_EQ(DataServices().leftLocks(), 0);
        EXPECT_FALSE(coreState().gconMain->workWaitsForServer());
        EXPECT_EQ(held(), 0);
        window.mnuMainExit();
        EXPECT_TRUE(prompter->messages().empty()) << shownTexts().join("|").toStdString();
        EXPECT_EQ(marksOfAbc(), 0);
    }
    // A termination signal comes while such a try waits on the rows other holds: the program ends
    // within seconds of it, that transaction still open, naming on the standard error alone, once
    // each and in the ending's own words, what stays (lines).
    void expectATerminationDuringTheTryEndsNaming(frmQuendle& window, const std::function<void()>& tryThem,
                                                  core::testing::AnotherProgramsTransaction& other,
                                                  const QStringList& lines)
    {
        const testsupport::CapturedLog log;
        QElapsedTimer took;
        {
            core::testkit::TerminationWiring wiring(window);
            took.start();
            ASSERT_EQ(std::raise(SIGTERM), 0); // taken once the try is over
            tryThem();
            EXPECT_TRUE(core::testkit::TerminationWiring::waitForTheEnd(window));
        }
        EXPECT_LT(took.elapsed(), kBriefTryThenEndingBoundMs);
        EXPECT_TRUE(core::testing::oneTransactionStillOpen(conn())) << "the ending waited for the other's end";
        other.letGo();
        EXPECT_EQ(other.finish(), QString());
        EXPECT_TRUE(prompter->messages().empty()) << shownTexts().join("|").toStdString();
        for (const QString& line : lines)
            EXPECT_EQ(log.text().count("Quendle: " + line), 1) << line.toStdString() << "\n"
                                                               << log.text().toStdString();
        EXPECT_FALSE(log.text().contains("Try again")) << log.text().toStdString();
    }
    static QString lockStays(const QString& what, const QString& window = "Unlock Case/Abstract")
    {
        return "The lock on " + what + " stays. An administrator can release it in Administration > " + window + ".";
    }
};

// Every way Quendle ends (Exit, the inactivity log-out, SIGTERM, and Exit after a first command)
// after the server ended the idle workstation's sessions: nothing is said, the sign-on and
// exclusive-use marks are cleared, and the case lock a window could not give back while the server
// was out of reach is released.
TEST_P(ServerRestart, AfterARestartEveryEndClearsTheMarksAndLocksWithNothingSaid)
{
    addUser("ABC", "Abby", {-1, -1, -1, -1, -1});
    dataobjects::createCaseTables(conn(), dataobjects::testkit::smallLayout().build());
    conn().execute("INSERT INTO PATIENTS (PatientID) VALUES (9055)");
    struct Road {
        const char* name;
        std::function<void(frmQuendle&)> end;
    };
    const Road roads[] = {
        {"Exit", [](frmQuendle& w) { w.mnuMainExit(); }},
        {"inactivity log-out", [](frmQuendle& w) { testkit::EndOnIdleLogout(w); }},
        {"SIGTERM", [](frmQuendle& w) { EXPECT_TRUE(testkit::EndOnSignal(w)); }},
        {"a command, then Exit",
         [this](frmQuendle& w) {
             bool opened = false;
             MainCommands::setHandler("cmdOpenCase", [&] { opened = true; });
             EXPECT_EQ(MainCommands(*prompter).run("mnuFindCase"), MainCommands::Result::Done);
             EXPECT_TRUE(opened);
             w.mnuMainExit();
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        auto window = signedOnWindow();
        ASSERT_TRUE(DataServices().lockCase("9055"));
        {
            db::testkit::ServerOutOfReach down(*coreState().gconMain);
            EXPECT_THROW(DataServices().unlockCase("9055"), AppError); // a window closing meanwhile
        }
        endWorkstationSessions();
        prompter->clear();
        road.end(*window);
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(prompter->messages().empty()) << shownTexts().join("|").toStdString();
        EXPECT_EQ(marksOfAbc(), 0);
        EXPECT_TRUE(conn().scalar("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 9055").isNull());
        EXPECT_EQ(DataServices().leftLocks(), 0);
    }
}

// A bulk job's window closed while the server was out of reach could not give back the exclusive
// use: the next statement of the holder that reaches the server gives it back, with nothing said,
// so that other workstations can start again without the holder exiting.
TEST_P(ServerRestart, ExclusiveUseLeftDuringAnOutageIsGivenBackByTheNextStatement)
{
    addUser("ABC", "Abby", {-1, -1, -1, -1, -1});
    addUser("XYZ", "Xena");
    auto window = signedOnWindow();
    conn().execute("UPDATE USERS SET DBExclusiveUse = 0");
    std::optional<db::testkit::ServerOutOfReach> down;
    MainCommands::setHandler("cmdImportAbs", [&] { down.emplace(*coreState().gconMain); });
    prompter->clear();
    EXPECT_EQ(MainCommands(*prompter).run("cmdImportAbs"), MainCommands::Result::Failed);
    EXPECT_EQ(shownTexts(), QStringList{db::connectionLostText()});
    down.reset();
    EXPECT_EQ(conn().scalar("SELECT DBExclusiveUse FROM USERS WHERE USERID = 'ABC'").toInt(), -1);

    bool opened = false;
    MainCommands::setHandler("cmdOpenCase", [&] { opened = true; });
    EXPECT_EQ(MainCommands(*prompter).run("mnuFindCase"), MainCommands::Result::Done);
    EXPECT_TRUE(opened);
    EXPECT_EQ(prompter->messages().size(), 1u);
    EXPECT_EQ(conn().scalar("SELECT DBExclusiveUse FROM USERS WHERE USERID = 'ABC'").toInt(), 0);
    QStringList refusals;
    EXPECT_TRUE(LogOnUserOn(*db().connect(), "XYZ",
                            [&](const QString& text, const QString&, MessageIcon) { refusals << text; }));
    EXPECT_TRUE(refusals.isEmpty());
    window->mnuMainExit();
}

// A kept lock or exclusive use whose release the server refuses once it answers again is said
// once, in plain words, in a box of its own naming the remedy, the server's own words (its error
// and where it arose) going to the log; whether the next action or the main window's retry finds
// the server back. The action goes on, and later ones and later tries say nothing more.
TEST_P(ServerRestart, AKeptReleaseTheServerRefusesIsSaidOnceInPlainWordsWithTheRemedy)
{
    addUser("ABC", "Abby", {-1, -1, -1, -1, -1});
    addCase9055();
    conn().exec("CREATE FUNCTION refuse_release() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'row held'; "
                "END $$ LANGUAGE plpgsql");
    const QString kept = ", kept while the connection to the registry database was lost, could not be ";
    struct Mark {
        const char* name;
        const char* table; // the one whose writes the server refuses
        std::function<void()> keepDuringAnOutage;
        QString text;
    };
    const Mark marks[] = {
        {"a case lock", "PATIENTS",
         [this] {
             std::optional<db::testkit::ServerOutOfReach> down;
             caseLockKeptDuringAnOutage(down);
         },
         "The lock on case 9055" + kept +
             "released when the server answered again.\nAn administrator can release it in Administration > "
             "Unlock Case/Abstract."},
        {"the exclusive use", "USERS",
         [this] {
             conn().execute("UPDATE USERS SET DBExclusiveUse = 0");
             std::optional<db::testkit::ServerOutOfReach> down;
             MainCommands::setHandler("cmdImportAbs", [&] { down.emplace(*coreState().gconMain); });
             EXPECT_EQ(MainCommands(*prompter).run("cmdImportAbs"), MainCommands::Result::Failed);
             EXPECT_EQ(conn().scalar("SELECT DBExclusiveUse FROM USERS WHERE USERID = 'ABC'").toInt(), -1);
         },
         "The exclusive use of the registry database" + kept +
             "given back when the server answered again.\nExit Quendle to give it back, or an administrator can "
             "clear it with: QuendleSetup --clear-marks"},
    };
    struct Road {
        const char* name;
        std::function<void(frmQuendle&)> findsTheServer;
    };
    const Road roads[] = {
        {"the next action",
         [this](frmQuendle&) {
             bool opened = false;
             MainCommands::setHandler("cmdOpenCase", [&] { opened = true; });
             EXPECT_EQ(MainCommands(*prompter).run("mnuFindCase"), MainCommands::Result::Done);
             EXPECT_TRUE(opened);
         }},
        {"the retry", [](frmQuendle& w) { keptReleasesTimerStrikes(w); }},
    };
    for (const Mark& mark : marks) {
        for (const Road& road : roads) {
            SCOPED_TRACE(std::string(mark.name) + ", " + road.name);
            conn().execute("UPDATE PATIENTS SET CaseLockedBy = NULL");
            auto window = signedOnWindow();
            mark.keepDuringAnOutage();
            EXPECT_TRUE(coreState().gconMain->workWaitsForServer());
            conn().execute(QString("CREATE TRIGGER refuse_release BEFORE UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION "
                                   "refuse_release()")
                               .arg(mark.table));
            prompter->clear();
            testsupport::CapturedLog log;
            for (int time = 0; time < 3; ++time)
                road.findsTheServer(*window);
            EXPECT_EQ(shownTexts(), QStringList{mark.text});
            EXPECT_EQ(prompter->lastMessage().icon(), ui::Icon::Exclamation);
            EXPECT_TRUE(log.text().contains("row held")) << log.text().toStdString();
            EXPECT_FALSE(coreState().gconMain->workWaitsForServer());
            EXPECT_EQ(DataServices().leftLocks(), 0);
            conn().execute(QString("DROP TRIGGER refuse_release ON %1").arg(mark.table));
            window->mnuMainExit();
        }
    }
}

// The server refuses, at every run, the release of every mark and lock the workstation holds
// (another workstation writes the same rows at each moment). However Quendle ends, every release
// still refused, or kept from before, is run once more before the connection closes; what still
// stays is said once: at Exit in one box naming each mark and lock with its remedy (never "Try
// again"), on a termination signal on the standard error alone. A lock given up after its box at
// the idle try is run once more at Exit and given back, with nothing more said, once the server
// takes it.
TEST_P(ServerRestart, WhatTheServerStillRefusesToGiveBackAtTheEndIsSaidOnceWithItsRemedy)
{
    using db::testkit::RefusedUpdates;
    addUser("ABC", "Abby", {-1, -1, -1, -1, -1});
    addCase9055();
    const auto marks = [this] {
        return core::testing::rowsText(conn(),
                                       {"SELECT LogonStatus, DBExclusiveUse FROM USERS WHERE USERID = 'ABC'",
                                        "SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 9055",
                                        "SELECT USERID, LOCKSTATUS FROM LOCKMANAGER WHERE TABLENAME = 'ABS'"});
    };
    const QString stays = "Quendle could not give back everything it held in the registry database:\n\n"
                          "The sign-on mark of user ABC stays. An administrator can clear it with: QuendleSetup "
                          "--clear-marks --sign-ons ABC\n\n"
                          "The exclusive use of the registry database stays. An administrator can clear it with: "
                          "QuendleSetup --clear-marks\n\n"
                          "The lock on case 9055 stays. An administrator can release it in Administration > Unlock "
                          "Case/Abstract.\n\n"
                          "The lock on table group ABS stays. An administrator can release it in Administration > "
                          "Unlock Tables.";
    constexpr int kEvery = 1000;
    const struct {
        const char* name;
        bool signal;
    } roads[] = {{"Exit", false}, {"SIGTERM", true}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        conn().execute("UPDATE PATIENTS SET CaseLockedBy = NULL");
        core::testing::freeTableGroup(conn(), "ABS");
        auto window = signedOnWindow();
        ASSERT_TRUE(DataServices().lockCase("9055"));
        ASSERT_TRUE(DataServices().lockTables("ABS"));
        const QString held = marks();
        {
            RefusedUpdates users(conn(), "USERS",
                                 "(OLD.LogonStatus = -1 AND NEW.LogonStatus = 0) OR (OLD.DBExclusiveUse = -1 AND "
                                 "NEW.DBExclusiveUse = 0)",
                                 RefusedUpdates::As::WriteConflict, kEvery);
            RefusedUpdates cases(conn(), "PATIENTS", "OLD.CaseLockedBy IS NOT NULL AND NEW.CaseLockedBy IS NULL",
                                 RefusedUpdates::As::WriteConflict, kEvery);
            RefusedUpdates groups(conn(), "LOCKMANAGER", "OLD.LOCKSTATUS = 'L' AND NEW.LOCKSTATUS IS NULL",
                                  RefusedUpdates::As::WriteConflict, kEvery);
            prompter->clear();
            testsupport::CapturedLog log;
            if (road.signal)
                EXPECT_TRUE(testkit::EndOnSignal(*window));
            else
                window->mnuMainExit();
            EXPECT_FALSE(window->isVisible());
            EXPECT_FALSE(coreState().gconMain);
            EXPECT_EQ(marks(), held);
            // Each release ran again after its first reruns were refused.
            constexpr int kRuns = 2 * dataservices::DataServices::kReleaseTries;
            EXPECT_GE(cases.tried(), kRuns);
            EXPECT_GE(groups.tried(), kRuns);
            // The sign-on's reruns, and the exclusive use's, once more.
            EXPECT_GE(users.tried(), dataservices::DataServices::kReleaseTries + kRuns);
            if (road.signal)
                EXPECT_TRUE(prompter->messages().empty()) << shownTexts().join("|").toStdString();
            else
                EXPECT_EQ(shownTexts(), QStringList{stays});
            EXPECT_FALSE(shownTexts().join("").contains("Try again"));
            for (const QString& line : stays.split("\n\n").mid(1))
                EXPECT_TRUE(log.text().contains(line)) << line.toStdString() << "\n" << log.text().toStdString();
        }
        conn().execute("UPDATE USERS SET LogonStatus = 0, DBExclusiveUse = 0");
    }

    SCOPED_TRACE("given up at the idle try, given back at Exit");
    conn().execute("UPDATE PATIENTS SET CaseLockedBy = NULL");
    auto window = signedOnWindow();
    ASSERT_TRUE(DataServices().lockCase("9055"));
    const qsizetype givenUpBefore = DataServices().givenUpLocks();
    {
        RefusedUpdates cases(conn(), "PATIENTS", "OLD.CaseLockedBy IS NOT NULL AND NEW.CaseLockedBy IS NULL",
                             RefusedUpdates::As::WriteConflict, kEvery);
        EXPECT_FALSE(DataServices().unlockCase("9055")); // a window closing: kept for the idle try
        prompter->clear();
        keptReleasesTimerStrikes(*window);
        EXPECT_EQ(shownTexts(),
                  QStringList{"The lock on case 9055 could not be released at once, nor when Quendle "
                              "tried again later.\nAn administrator can release it in Administration > "
                              "Unlock Case/Abstract."});
        EXPECT_EQ(DataServices().givenUpLocks(), givenUpBefore + 1);
    }
    prompter->clear();
    window->mnuMainExit();
    EXPECT_TRUE(prompter->messages().empty()) << shownTexts().join("|").toStdString();
    EXPECT_TRUE(caseLockOf9055().isNull());
    EXPECT_EQ(marksOfAbc(), 0);
}

// Releases the server refused are kept when it ends the workstation's session; Exit's first
// statement opens a session again, which runs them first and gives up what it still refuses, and
// Exit then runs the given-up ones once more. Its one box names each lock still held once, and not
// one that the later run gave back.
TEST_P(ServerRestart, ExitAfterTheSessionEndedNamesEachLockStillHeldOnce)
{
    using db::testkit::RefusedUpdates;
    addUser("ABC", "Abby", {-1, -1, -1, -1, -1});
    addCase9055();
    core::testing::freeTableGroup(conn(), "ABS");
    auto window = signedOnWindow();
    ASSERT_TRUE(DataServices().lockCase("9055"));
    ASSERT_TRUE(DataServices().lockTables("ABS"));
    constexpr int kTries = dataservices::DataServices::kReleaseTries;
    {
        // The case's release refused at the window's closing and at the new session's first run;
        // the group's at every run.
        RefusedUpdates cases(conn(), "PATIENTS", "OLD.CaseLockedBy IS NOT NULL AND NEW.CaseLockedBy IS NULL",
                             RefusedUpdates::As::WriteConflict, 2 * kTries);
        RefusedUpdates groups(conn(), "LOCKMANAGER", "OLD.LOCKSTATUS = 'L' AND NEW.LOCKSTATUS IS NULL",
                              RefusedUpdates::As::WriteConflict, 1000);
        EXPECT_FALSE(DataServices().unlockCase("9055")); // windows closing: kept for a later try
        EXPECT_FALSE(DataServices().unlockTables("ABS"));
        EXPECT_EQ(DataServices().leftLocks(), 2);
        conn().scalar("SELECT pg_terminate_backend(?, 10000)", {db::testkit::sessionOf(*coreState().gconMain)});
        prompter->clear();
        window->mnuMainExit();
        EXPECT_GT(cases.tried(), 2 * kTries); // the case's release ran again after the new session's run
    }
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(shownTexts(),
              QStringList{"Quendle could not give back everything it held in the registry database:\n\n"
                          "The lock on table group ABS stays. An administrator can release it in "
                          "Administration > Unlock Tables."});
    EXPECT_TRUE(caseLockOf9055().isNull());
    EXPECT_EQ(conn().count("SELECT 1 FROM LOCKMANAGER WHERE TABLENAME = 'ABS' AND LOCKSTATUS = 'L' AND USERID = 'ABC'"),
              1);
    EXPECT_EQ(marksOfAbc(), 0);
}

// Exit while the server is out of reach: nothing can be given back, and that is said once, in one
// box naming what stays and its remedy; the marks are there for the administrator's command.
TEST_P(ServerRestart, ExitWithTheServerOutOfReachSaysOnceWhatStays)
{
    addUser("ABC", "Abby", {-1, -1, -1, -1, -1});
    auto window = signedOnWindow();
    prompter->clear();
    {
        db::testkit::ServerOutOfReach down(*coreState().gconMain);
        window->mnuMainExit();
    }
    EXPECT_EQ(shownTexts(),
              QStringList{"Quendle could not give back everything it held in the registry database:\n\n"
                          "The connection to the registry database was lost: the sign-on mark of user "
                          "ABC stays, with any exclusive use and locks Quendle held. An administrator "
                          "can clear them with: QuendleSetup --clear-marks --sign-ons ABC"});
    EXPECT_FALSE(coreState().gconMain);
    EXPECT_EQ(marksOfAbc(), 1);
}

// A main window's load that ends the program (the set-up user without the administrator's password)
// gives back the sign-on mark; one the server still refuses to clear is said, with its remedy.
TEST_P(ServerRestart, ALoadThatEndsTheProgramSaysTheSignOnMarkTheServerStillRefusesToClear)
{
    using db::testkit::RefusedUpdates;
    addUser("QX9", "Set-up", {0, 0, 0, 0, 0});
    signedOn("QX9", "LogonStatus = -1");
    RefusedUpdates users(conn(), "USERS", "OLD.LogonStatus = -1 AND NEW.LogonStatus = 0",
                         RefusedUpdates::As::WriteConflict, 1000);
    prompter->answer(ui::Answer::No); // "Do you have the Administrator's Password?"
    frmQuendle window(*prompter);
    EXPECT_EQ(window.Load(), MainLoadOutcome::EndProgram);
    EXPECT_EQ(prompter->lastMessage().text(),
              "Quendle could not give back everything it held in the registry "
              "database:\n\nThe sign-on mark of user QX9 stays. An administrator "
              "can clear it with: QuendleSetup --clear-marks --sign-ons QX9");
    EXPECT_EQ(conn().scalar("SELECT LogonStatus FROM USERS WHERE USERID = 'QX9'").toInt(), -1);
}

// The registry's server stopped for maintenance and started again while a user is signed on: a
// restart while the workstation sits idle costs it nothing; commands fail with the lost connection
// in plain words while the server is down and work again once it is back, the first of them giving
// back the case lock a closing window could not, and Exit then clears the user's sign-on mark, so
// that no administrator has to.
TEST_P(ServerRestart, CommandsFailPlainlyWhileTheServerIsDownAndExitClearsTheMarksOnceItIsBack)
{
    db::testkit::ThrowawayServer server;
    auto registry = db::Connection::connect(server.connectionString());
    setup::createMainDatabase(*registry, "admin");
    dataobjects::createCaseTables(*registry, dataobjects::testkit::smallLayout().build());
    registry->execute("INSERT INTO USERS (USERID, NAME, ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR, LogonStatus) "
                      "VALUES ('ADM', 'Admin', -1, -1, -1, -1, -1, -1)");
    registry->execute("INSERT INTO PATIENTS (PatientID) VALUES (55)");
    auto& s = coreState();
    s.gconMain = registry;
    s.gstrUserID = s.gstrLogonUserID = "ADM";
    DataServices().setMainConnection(registry);
    DataServices().setUserID("ADM");
    ASSERT_TRUE(DataServices().lockCase("55"));
    bool opened = false;
    MainCommands::setHandler("cmdOpenCase", [&] { opened = true; });
    server.stop();
    server.start();
    EXPECT_EQ(MainCommands(*prompter).run("mnuFindCase"), MainCommands::Result::Done);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(prompter->messages().empty());
    opened = false;

    server.stop();
    for (int attempt = 0; attempt < 2; ++attempt) {
        prompter->clear();
        EXPECT_EQ(MainCommands(*prompter).run("mnuFindCase"), MainCommands::Result::Failed);
        ASSERT_EQ(prompter->messages().size(), 1u);
        EXPECT_EQ(prompter->lastMessage().text(), db::connectionLostText());
    }
    EXPECT_THROW(DataServices().unlockCase("55"), AppError); // a window closing meanwhile
    EXPECT_EQ(DataServices().leftLocks(), 1);
    EXPECT_FALSE(opened);

    server.start();
    prompter->clear();
    EXPECT_EQ(MainCommands(*prompter).run("mnuFindCase"), MainCommands::Result::Done);
    EXPECT_TRUE(opened);
    EXPECT_EQ(DataServices().leftLocks(), 0);
    CloseMainWindow(ui::WindowRegistry::instance());
    EXPECT_TRUE(prompter->messages().empty());
    EXPECT_FALSE(s.gconMain);
    auto check = db::Connection::connect(server.connectionString());
    EXPECT_EQ(check->scalar("SELECT LogonStatus FROM USERS WHERE USERID = 'ADM'").toInt(), 0);
    EXPECT_TRUE(check->scalar("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").isNull());
}

// A bulk job's window and a case window closed while the server was out of reach: once it answers
// again, the main window's retry gives back the exclusive use and the case lock though the holder
// does nothing, with nothing said and no activity counted; a try while it is still out of reach
// says nothing. Another workstation, kept out until then, signs on and locks the case.
TEST_P(ServerRestart, TheRetryGivesBackWhatWasKeptWhileTheHolderDoesNothing)
{
    addUser("ABC", "Abby", {-1, -1, -1, -1, -1});
    addUser("XYZ", "Xena");
    addCase9055();
    auto window = signedOnWindow();
    EXPECT_TRUE(window->tmrKeptReleases->isActive());
    EXPECT_EQ(window->tmrKeptReleases->interval(), kKeptReleaseRetryMs);
    conn().execute("UPDATE USERS SET DBExclusiveUse = 0");
    ASSERT_TRUE(DataServices().lockCase("9055"));
    std::optional<db::testkit::ServerOutOfReach> down;
    MainCommands::setHandler("cmdImportAbs", [&] {
        down.emplace(*coreState().gconMain);
        DataServices().unlockCase("9055");
    });
    prompter->clear();
    EXPECT_EQ(MainCommands(*prompter).run("cmdImportAbs"), MainCommands::Result::Failed);
    EXPECT_EQ(shownTexts(), QStringList{db::connectionLostText()});
    prompter->clear();
    const auto activity = coreState().glngActivityCount;
    keptReleasesTimerStrikes(*window);
    EXPECT_TRUE(prompter->messages().empty());
    EXPECT_TRUE(coreState().gconMain->workWaitsForServer());
    down.reset();

    auto other = db().connect();
    QStringList refusals;
    const auto record = [&](const QString& text, const QString&, MessageIcon) { refusals << text; };
    EXPECT_FALSE(LogOnUserOn(*other, "XYZ", record));
    EXPECT_EQ(refusals, QStringList{exclusiveUseMessage("ABC")});
    keptReleasesTimerStrikes(*window);
    EXPECT_TRUE(prompter->messages().empty()) << shownTexts().join("|").toStdString();
    EXPECT_FALSE(coreState().gconMain->workWaitsForServer());
    EXPECT_EQ(DataServices().leftLocks(), 0);
    EXPECT_EQ(coreState().glngActivityCount, activity);
    EXPECT_EQ(conn().scalar("SELECT DBExclusiveUse FROM USERS WHERE USERID = 'ABC'").toInt(), 0);
    EXPECT_TRUE(caseLockOf9055().isNull());
    refusals.clear();
    EXPECT_TRUE(LogOnUserOn(*other, "XYZ", record));
    EXPECT_TRUE(refusals.isEmpty());
    dataservices::DataServices theirs;
    theirs.setMainConnection(other);
    theirs.setUserID("XYZ");
    EXPECT_TRUE(theirs.lockCase("9055"));
    window->mnuMainExit();
}

// A kept release is not given back inside a transaction another window has open on the main
// connection, nor while a long job runs: the retry waits for the next interval, saying nothing,
// and the try after the transaction gives the lock back.
TEST_P(ServerRestart, NoRetryRunsInsideAnOpenTransactionOrALongJob)
{
    addUser("ABC", "Abby", {-1, -1, -1, -1, -1});
    addCase9055();
    auto window = signedOnWindow();
    ASSERT_TRUE(DataServices().lockCase("9055")); // before the transaction, which the outage undoes
    std::optional<db::testkit::ServerOutOfReach> down;
    {
        db::Transaction windowsWrite(*coreState().gconMain);
        caseLockKeptDuringAnOutage(down);
        down.reset();
        prompter->clear();
        keptReleasesTimerStrikes(*window);
        EXPECT_TRUE(coreState().gconMain->inTransaction());
        EXPECT_EQ(KeptReleaseRetry().tick(), KeptReleaseRetry::Outcome::Deferred);
        EXPECT_EQ(DataServices().leftLocks(), 1);
        EXPECT_EQ(caseLockOf9055().toString(), "ABC");
    }
    {
        LongJobGuard job;
        keptReleasesTimerStrikes(*window);
        EXPECT_EQ(KeptReleaseRetry().tick(), KeptReleaseRetry::Outcome::Deferred);
        EXPECT_EQ(DataServices().leftLocks(), 1);
    }
    keptReleasesTimerStrikes(*window);
    EXPECT_TRUE(prompter->messages().empty()) << shownTexts().join("|").toStdString();
    EXPECT_EQ(DataServices().leftLocks(), 0);
    EXPECT_TRUE(caseLockOf9055().isNull());
    EXPECT_EQ(KeptReleaseRetry().tick(), KeptReleaseRetry::Outcome::NothingKept);
    window->mnuMainExit();
}

// The retry is no activity of the user's: with a release kept, the server out of reach for ten
// minutes and back after, the idle log-out still ends the program at its thirtieth minute.
TEST_P(ServerRestart, TheIdleLogoutStrikesOnTimeWhileTheRetryRuns)
{
    addUser("ABC", "Abby", {-1, -1, -1, -1, -1});
    addCase9055();
    auto window = signedOnWindow();
    std::optional<db::testkit::ServerOutOfReach> down;
    caseLockKeptDuringAnOutage(down);
    prompter->clear();
    auto& s = coreState();
    s.gblnTimeOutOff = false;
    s.glngLogoutTicks = 0;
    s.glngActivitySnapshot = s.glngActivityCount;
    for (int minute = 1; minute <= kLogoutCheckTicks; ++minute) {
        SCOPED_TRACE(minute);
        if (minute == 10)
            down.reset();
        keptReleasesTimerStrikes(*window);
        keptReleasesTimerStrikes(*window);
        ASSERT_TRUE(window->isVisible());
        window->tmrLogout_Timer();
    }
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(prompter->messages().empty()) << shownTexts().join("|").toStdString();
    EXPECT_TRUE(caseLockOf9055().isNull());
    EXPECT_EQ(marksOfAbc(), 0);
}

// Four kept releases whose rows another workstation's open transaction holds: the retry waits for
// them only briefly in all and keeps them for the next try, with nothing said at either try; the try
// after that transaction has ended gives them back.
TEST_P(ServerRestart, TheRetryWaitsBrieflyForHeldRowsAndKeepsThemForTheNextTry)
{
    addUser("ABC", "Abby", {-1, -1, -1, -1, -1});
    auto window = signedOnWindow();
    fourCaseReleasesKept();
    prompter->clear();
    {
        const auto other = fourCaseRowsHeld();
        for (int retry = 1; retry <= 2; ++retry) {
            SCOPED_TRACE(retry);
            expectABriefTryKeepingThem([&] { keptReleasesTimerStrikes(*window); }, 4);
        }
        other->letGo();
        EXPECT_EQ(other->finish(), QString());
    }
    EXPECT_EQ(fourCasesLocked(), 4);
    expectTheRetryGivesThemBack(*window, [this] { return fourCasesLocked(); });
}

// A termination signal that comes while the retry waits on held rows ends the program within
// seconds of it: the program ends while the other transaction is still open, and each lock that
// stays is named once, with its remedy, on the standard error alone.
TEST_P(ServerRestart, ATerminationDuringTheRetryEndsWithinSecondsNamingWhatStays)
{
    addUser("ABC", "Abby", {-1, -1, -1, -1, -1});
    auto window = signedOnWindow();
    fourCaseReleasesKept();
    prompter->clear();
    const auto other = fourCaseRowsHeld();
    QStringList stays;
    for (const char* id : kFourCases)
        stays << lockStays(QString("case ") + id);
    expectATerminationDuringTheTryEndsNaming(
        *window, [&] { keptReleasesTimerStrikes(*window); }, *other, stays);
    EXPECT_EQ(fourCasesLocked(), 4);
    EXPECT_EQ(marksOfAbc(), 0);
}

// A case, an abstract, a table group and the exclusive use kept while the server was out of reach,
// whose rows another workstation's open transaction holds when the server answers again: the next
// action, opening the session again, runs their releases first and waits for the rows as briefly as
// the retry does, saying nothing; each stays kept, and the retry after that transaction's end gives
// them back.
TEST_P(ServerRestart, TheSessionOpenedAgainWaitsBrieflyForHeldRowsAndKeepsThemForTheNextTry)
{
    addUser("ABC", "Abby", {-1, -1, -1, -1, -1});
    auto window = signedOnWindow();
    fourKindsOfReleasesKeptDuringAnOutage();
    prompter->clear();
    {
        const auto other = fourKindsOfRowsHeld();
        expectABriefTryKeepingThem([this] { theNextAction(); }, 3);
        EXPECT_FALSE(coreState().gconMain->sessionLost());
        other->letGo();
        EXPECT_EQ(other->finish(), QString());
    }
    EXPECT_EQ(fourKindsHeld(), 4);
    expectTheRetryGivesThemBack(*window, [this] { return fourKindsHeld(); });
}

// A termination signal that comes while the session opened again waits on the held rows of the
// releases kept for it ends the program within seconds: it ends while the other transaction is
// still open, naming on the standard error alone, once each, what stays.
TEST_P(ServerRestart, ATerminationWhileTheSessionOpensAgainEndsWithinSecondsNamingWhatStays)
{
    addUser("ABC", "Abby", {-1, -1, -1, -1, -1});
    auto window = signedOnWindow();
    fourKindsOfReleasesKeptDuringAnOutage();
    prompter->clear();
    const auto other = fourKindsOfRowsHeld();
    expectATerminationDuringTheTryEndsNaming(
        *window, [this] { theNextAction(); }, *other,
        {lockStays("case 9055"), lockStays("abstract 9155"), lockStays("table group ABS", "Unlock Tables"),
         "The exclusive use of the registry database stays. An administrator can clear it with: QuendleSetup "
         "--clear-marks"});
    EXPECT_EQ(fourKindsHeld(), 4);
}

QUENDLE_DB_TEST(ServerRestart);
