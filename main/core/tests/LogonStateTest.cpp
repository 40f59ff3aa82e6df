/*
 * Tests the sign-on and exclusive-use marks kept in the USERS table, and the opening of the
 * program's connections, under the engines the CoreDb fixture is instantiated for. flag() reads a
 * mark straight from the row, where -1 means set and 0 clear. Messages that LogOnUser and
 * OpenDatabases would show go through recorder() into shown as text, title and icon. Two threads
 * race a sign-on against an exclusive-use request on separate connections. The PostgreSQL-only
 * tests force serialization failures to check that a refused release is run again, or kept for
 * KeptReleaseRetry to give back later.
 */
#include "main/core/Connections.h"
#include "main/core/DataServices.h"
#include "main/core/KeptReleaseRetry.h"
#include "main/core/LogonState.h"
#include "main/core/testkit/CoreDbFixture.h"
#include "platform/db/testkit/CommitWhenWaitedOn.h"
#include "platform/db/testkit/LockWaits.h"
#include "platform/db/testkit/RefusedUpdates.h"
#include "platform/error/AppError.h"
#include "testsupport/CapturedLog.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace quendle;
using namespace quendle::core;

class LogonStateDb : public core::testing::CoreDb {
protected:
    int flag(const QString& column, const QString& id)
    {
        // The column name is spliced into the SQL while the ID is bound, so only fixed column
        // names from this file are passed.
        return conn().scalar("SELECT " + column + " FROM USERS WHERE USERID = ?", {id}).toInt();
    }
};

TEST_P(LogonStateDb, UserListEntriesAreNameTabId)
{
    addUser("ABC", "Ann Brown");
    addUser("XYZ", "Xavier");
    // LoadUsers gives each entry as name, tab, ID in no fixed order, hence the sort before
    // comparing.
    QStringList entries = LoadUsers();
    entries.sort();
    EXPECT_EQ(entries, QStringList({"Ann Brown\tABC", "Xavier\tXYZ"}));
    // Number 3151 gets its own fixed text, and its description is not used; any other number gets
    // the general text carrying both number and description.
    EXPECT_EQ(LoadUsersFailureMessage(3151, "x"), "Error Number: 3151---ODBC connect to 'dsnQuendle' failed");
    EXPECT_EQ(LoadUsersFailureMessage(7, "Bad"), "Error loding users. \nError Number: 7\nError Description: Bad");
}

TEST_P(LogonStateDb, SecondSignOnUnderOneIdIsRefused)
{
    addUser("ABC", "Ann");
    // The first sign-on sets LogonStatus to -1; a second under the same ID sees that mark and is
    // refused with one information message.
    EXPECT_TRUE(LogOnUser("ABC", recorder()));
    EXPECT_EQ(flag("LogonStatus", "ABC"), -1);
    EXPECT_FALSE(LogOnUser("ABC", recorder()));
    ASSERT_EQ(shown.size(), 1u);
    // The refusal names the remedy for a mark left by a program that was killed.
    EXPECT_EQ(std::get<0>(shown[0]),
              "Some one is already logged on as ABC. Please use a different user id.\n"
              "If that program is no longer running, an administrator can clear the mark, "
              "and the cases and abstracts it held locked, with: "
              "QuendleSetup --clear-marks --sign-ons ABC");
    EXPECT_EQ(std::get<2>(shown[0]), MessageIcon::Information);
    // Signing off clears the mark to 0, and the same ID can sign on again.
    LogOffUser("ABC");
    EXPECT_EQ(flag("LogonStatus", "ABC"), 0);
    EXPECT_TRUE(LogOnUser("ABC", recorder()));
}

TEST_P(LogonStateDb, IdWithoutARowSignsOnWithoutAMark)
{
    // An ID with no USERS row is let in every time and no row is created for it, so nothing marks
    // it as signed on.
    EXPECT_TRUE(LogOnUser("QX9", recorder()));
    EXPECT_TRUE(LogOnUser("QX9", recorder()));
    EXPECT_EQ(conn().count("SELECT * FROM USERS"), 0);
    EXPECT_TRUE(shown.empty());
}

TEST_P(LogonStateDb, ExclusiveUseRefusedWhileAnotherUserIsSignedOn)
{
    // The last two arguments set LogonStatus and then DBExclusiveUse, with -1 meaning set; here
    // both ABC and BOB are signed on.
    addUser("ABC", "Ann", {0, 0, 0, 0, 0}, -1);
    addUser("BOB", "Bob", {0, 0, 0, 0, 0}, -1);
    EXPECT_FALSE(TakeExclusiveUse("ABC"));
    // The text begins with a line break and names the users in the way, not the one asking.
    EXPECT_EQ(coreState().gstrLoggedOnUsers, "\nBob");
    ASSERT_EQ(coreState().otherUsersSignedOn.size(), 1u);
    EXPECT_EQ(coreState().otherUsersSignedOn[0].id, "BOB");
    EXPECT_EQ(coreState().otherUsersSignedOn[0].name, "Bob");
    EXPECT_EQ(flag("DBExclusiveUse", "ABC"), 0);

    LogOffUser("BOB");
    EXPECT_TRUE(TakeExclusiveUse("ABC"));
    EXPECT_TRUE(coreState().gstrLoggedOnUsers.isEmpty());
    EXPECT_TRUE(coreState().otherUsersSignedOn.empty());
    EXPECT_EQ(flag("DBExclusiveUse", "ABC"), -1);
    // Releasing with an empty ID changes nothing; only the named user's mark is cleared.
    ReleaseExclusiveUse("");
    EXPECT_EQ(flag("DBExclusiveUse", "ABC"), -1);
    ReleaseExclusiveUse("ABC");
    EXPECT_EQ(flag("DBExclusiveUse", "ABC"), 0);
}

// The refusal lists every other user signed on, each after a line break, and never the one
// asking, however its ID is given (gstrUserID is kept padded to three).
TEST_P(LogonStateDb, TheExclusiveRefusalNamesTheOthersOnly)
{
    addUser("ABC", "Ann", {0, 0, 0, 0, 0}, -1);
    addUser("BOB", "Bob", {0, 0, 0, 0, 0}, -1);
    addUser("CAL", "Cal", {0, 0, 0, 0, 0}, -1);
    addUser("DEE", "Dee");
    // The asker's ID is matched without regard to case, so abc is left out like ABC. DEE is not
    // signed on and QX9 has no row, so for them all three signed-on users are named.
    const struct {
        const char* asking;
        QStringList named;
    } cases[] = {
        {"ABC", {"Bob", "Cal"}},
        {"abc", {"Bob", "Cal"}},
        {"DEE", {"Ann", "Bob", "Cal"}}, // not signed on itself
        {"QX9", {"Ann", "Bob", "Cal"}}, // no row of its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asking);
        QString users;
        std::vector<SignedOnUser> others;
        // The connection is given explicitly; the call fills the text and, when a list is passed,
        // the other users with their IDs.
        EXPECT_FALSE(TakeExclusiveUseOn(conn(), c.asking, users, &others));
        QStringList names = users.split('\n');
        // The text starts with a line break, so the first piece of the split is empty and is
        // dropped before the names are compared.
        EXPECT_TRUE(names.takeFirst().isEmpty());
        // The same users, in the same order, with their IDs.
        const QHash<QString, QString> ids{{"Ann", "ABC"}, {"Bob", "BOB"}, {"Cal", "CAL"}};
        ASSERT_EQ(others.size(), size_t(names.size()));
        for (size_t i = 0; i < others.size(); ++i) {
            EXPECT_EQ(others[i].name, names[qsizetype(i)]);
            EXPECT_EQ(others[i].id, ids.value(others[i].name));
        }
        // Sorted only for the set comparison; the loop above already checked that the list follows
        // the text's order.
        names.sort();
        EXPECT_EQ(names, c.named);
    }
}

TEST_P(LogonStateDb, OneOtherUserSignedOnStillGrantsExclusiveUse)
{
    // Only BOB is signed on, and that one user does not stop ABC from taking exclusive use.
    addUser("ABC", "Ann");
    addUser("BOB", "Bob", {0, 0, 0, 0, 0}, -1);
    EXPECT_TRUE(TakeExclusiveUse("ABC"));
}

TEST_P(LogonStateDb, SignOnIsRefusedWhileAnotherHoldsExclusiveUse)
{
    // ABC is both signed on and holding exclusive use, so BOB's sign-on is refused and his mark
    // stays 0.
    addUser("ABC", "Ann", {0, 0, 0, 0, 0}, -1, -1);
    addUser("BOB", "Bob");
    EXPECT_FALSE(LogOnUser("BOB", recorder()));
    EXPECT_EQ(flag("LogonStatus", "BOB"), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(std::get<0>(shown[0]), exclusiveUseMessage("ABC"));
}

TEST_P(LogonStateDb, ExclusiveUseMarkStopsEveryStartUp)
{
    // ABC holds exclusive use without being signed on; the mark alone stops the start-up.
    addUser("ABC", "Ann", {0, 0, 0, 0, 0}, 0, -1);
    coreState().gstrMainConnect = db().connectionString();
    coreState().gstrControlConnect = db().connectionString();
    coreState().gstrCatvalsConnect = db().connectionString();
    // On this outcome the main connection is left closed and the control connection is never made.
    EXPECT_EQ(OpenDatabases(recorder()), OpenOutcome::ExclusiveUse);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(std::get<0>(shown[0]).toStdString(),
              "Can not connect to the database since it has been opened for exclusive use by ABC.\nPlease try again later.\n"
              "If that program is no longer running, an administrator can clear the mark with: "
              "QuendleSetup --clear-marks");
    EXPECT_EQ(std::get<1>(shown[0]), "Quendle");
    EXPECT_FALSE(coreState().gconMain->isOpen());
    EXPECT_FALSE(coreState().gconControl);

    db().connect()->execute("UPDATE USERS SET DBExclusiveUse = 0"); // the fixture's connection was gconMain, now closed
    shown.clear();
    // With the mark cleared the same start opens the control and Catvals connections and points
    // DataServices at them.
    EXPECT_EQ(OpenDatabases(recorder()), OpenOutcome::Opened);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(coreState().gconControl->isOpen());
    EXPECT_TRUE(coreState().gconCatvals->isOpen());
    EXPECT_FALSE(coreState().gconLinkageRules); // no linkage-rules string: not opened, no error
    EXPECT_EQ(DataServices().mainConnection(), coreState().gconMain);
    EXPECT_EQ(DataServices().controlConnection(), coreState().gconControl);
    EXPECT_EQ(DataServices().applicationName(), "QUENDLE");
}

TEST_P(LogonStateDb, BadControlStringEndsTheStartWithItsError)
{
    coreState().gstrMainConnect = db().connectionString();
    // Only the control string is bad, so the main connection opens first and stays open after the
    // failure is reported.
    coreState().gstrControlConnect = "Driver=SQLite;Database=/nonexistent/control.sqlite";
    EXPECT_EQ(OpenDatabases(recorder()), OpenOutcome::Failed);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(std::get<0>(shown[0]).startsWith("Error trying to open databases.\nCould not find file"));
    EXPECT_TRUE(std::get<0>(shown[0]).endsWith(")"));
    EXPECT_TRUE(coreState().gconMain->isOpen()); // opened and registered before the failure
}

TEST_P(LogonStateDb, ClientServerFlagOnlyForTheExactModeText)
{
    coreState().gstrMainConnect = db().connectionString();
    // Only the exact text Client Server, with that capitalisation, sets the client-server flag;
    // the lower-case text leaves it false.
    coreState().gstrRegDBMode = "client server";
    ASSERT_TRUE(OpenMainConnection(recorder()));
    EXPECT_FALSE(DataServices().clientServer());
    coreState().gstrRegDBMode = "Client Server";
    ASSERT_TRUE(OpenMainConnection(recorder()));
    EXPECT_TRUE(DataServices().clientServer());
}

TEST_P(LogonStateDb, SignOnAndExclusiveUseRacingNeverBothSucceed)
{
    // ABC starts signed on, so BOB signing on or ABC taking exclusive use would each leave the
    // other refused.
    addUser("ABC", "Ann", {0, 0, 0, 0, 0}, -1);
    addUser("BOB", "Bob");
    const QString cs = db().connectionString();
    for (int round = 0; round < 8; ++round) {
        // Each round starts from BOB not signed on and ABC not holding exclusive use.
        conn().execute("UPDATE USERS SET LogonStatus = 0, DBExclusiveUse = 0 WHERE USERID = 'BOB'");
        conn().execute("UPDATE USERS SET DBExclusiveUse = 0 WHERE USERID = 'ABC'");
        // Both threads connect first and spin until both are ready, so the two calls start as
        // close together as possible.
        std::atomic<int> ready{0};
        bool granted = false;
        bool signedOn = false;
        std::thread ann([&] {
            auto c = db::Connection::connect(cs);
            QString users;
            ++ready;
            while (ready < 2) {
            }
            granted = TakeExclusiveUseOn(*c, "ABC", users);
        });
        std::thread bob([&] {
            auto c = db::Connection::connect(cs);
            ++ready;
            while (ready < 2) {
            }
            signedOn = LogOnUserOn(*c, "BOB", [](const QString&, const QString&, MessageIcon) {});
        });
        ann.join();
        bob.join();
        // Exactly one may win: both succeeding would leave BOB signed on under ABC's exclusive
        // use, and neither succeeding means a refusal with nothing in the way.
        EXPECT_FALSE(granted && signedOn) << "round " << round;
        EXPECT_TRUE(granted || signedOn) << "round " << round;
    }
}

// Another workstation's write to the user's row commits while the sign-off, or the release of the
// exclusive use, waits for the row: the server, running serializable, refuses the release, which
// runs again in a new transaction and lands. The mark is cleared when the call returns, with nothing
// raised and nothing kept for later.
TEST_P(LogonStateDb, AMarksReleaseRefusedForAWriteAtTheSameMomentRunsAgain)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite lets one writer in at a time";
    addUser("ABC", "Ann", {0, 0, 0, 0, 0}, -1, -1);
    // Serializable isolation on this session makes the server refuse the release when the other
    // write commits while the release waits for the row.
    conn().exec("SET default_transaction_isolation = 'serializable'");
    // The session is handed to CommitWhenWaitedOn so the other write commits once this session is
    // seen waiting on the row.
    const qint64 session = db::testkit::sessionOf(conn());
    const struct {
        const char* mark;
        const char* column;
        std::function<void()> giveBack;
    } marks[] = {
        {"the sign-on", "LogonStatus", [] { LogOffUser("ABC"); }},
        {"the exclusive use", "DBExclusiveUse", [] { ReleaseExclusiveUse("ABC"); }},
    };
    for (const auto& m : marks) {
        SCOPED_TRACE(m.mark);
        testsupport::CapturedLog log;
        db::testkit::CommitWhenWaitedOn theirs(db().connectionString(), "UPDATE USERS SET NAME = ? WHERE USERID = ?",
                                               {m.mark, "ABC"}, session);
        // The rerun happens inside the call: nothing escapes, the log holds the 40001 refusal, the
        // column reads 0 afterwards, and no work is left waiting for the server.
        EXPECT_NO_THROW(m.giveBack());
        EXPECT_EQ(theirs.finish(), "");
        EXPECT_TRUE(log.text().contains("(40001)")) << log.text().toStdString();
        EXPECT_EQ(flag(m.column, "ABC"), 0);
        EXPECT_FALSE(conn().workWaitsForServer());
        EXPECT_FALSE(conn().inTransaction());
    }
}

// The server refuses the exclusive use's release at every run (a trigger raises its serialization
// failure): the release raises nothing and keeps it, the mark still set, and the main window's retry
// gives it back with nothing said; refused on the retry as well, it is said once, with the remedy.
// The exclusive use granted again before the retry (another bulk job) is not given back by the
// release kept from before.
TEST_P(LogonStateDb, AnExclusiveUseRefusedAtEveryRunIsKeptForTheRetry)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite refuses no write for another's at the same moment";
    using db::testkit::RefusedUpdates;
    // kTries is how many runs one release makes before the work is kept for later.
    constexpr int kTries = dataservices::DataServices::kReleaseTries;
    // The condition matches only the update that clears the mark from -1 to 0, so taking exclusive
    // use is never refused.
    const QString released = "OLD.DBExclusiveUse = -1 AND NEW.DBExclusiveUse = 0";
    scriptPrompts();
    addUser("ABC", "Ann", {0, 0, 0, 0, 0}, -1);
    const auto exclusive = [this] { return flag("DBExclusiveUse", "ABC"); };
    {
        ASSERT_TRUE(TakeExclusiveUse("ABC"));
        // Refused exactly kTries times: every run of the release fails and the mark stays -1 with
        // the work kept, then the next tick gives it back and says nothing.
        RefusedUpdates refused(conn(), "USERS", released, RefusedUpdates::As::WriteConflict, kTries);
        EXPECT_NO_THROW(ReleaseExclusiveUse("ABC"));
        EXPECT_EQ(refused.tried(), kTries);
        EXPECT_EQ(exclusive(), -1);
        EXPECT_TRUE(conn().workWaitsForServer());
        EXPECT_EQ(KeptReleaseRetry().tick(), KeptReleaseRetry::Outcome::GivenBack);
        EXPECT_EQ(exclusive(), 0);
        EXPECT_TRUE(prompts->messages().empty());
    }
    {
        ASSERT_TRUE(TakeExclusiveUse("ABC"));
        // 2 × kTries refusals cover both the release and the retry, so the mark stays -1, one
        // exclamation message carries the remedy, and a further tick finds nothing kept.
        RefusedUpdates refused(conn(), "USERS", released, RefusedUpdates::As::WriteConflict, 2 * kTries);
        EXPECT_NO_THROW(ReleaseExclusiveUse("ABC"));
        EXPECT_EQ(KeptReleaseRetry().tick(), KeptReleaseRetry::Outcome::GivenBack);
        EXPECT_EQ(refused.tried(), 2 * kTries);
        EXPECT_EQ(exclusive(), -1);
        EXPECT_EQ(core::testing::messageTexts(*prompts),
                  QStringList{"The exclusive use of the registry database could not be given back at once, nor when "
                              "Quendle tried again later.\nExit Quendle to give it back, or an administrator can clear "
                              "it with: QuendleSetup --clear-marks"});
        EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Exclamation);
        EXPECT_EQ(KeptReleaseRetry().tick(), KeptReleaseRetry::Outcome::NothingKept);
    }
    prompts->clear();
    // Clears the mark left set by the case above before the next grant.
    conn().execute("UPDATE USERS SET DBExclusiveUse = 0 WHERE USERID = 'ABC'");
    ASSERT_TRUE(TakeExclusiveUse("ABC"));
    {
        // This release is refused on every run and kept for the retry.
        RefusedUpdates refused(conn(), "USERS", released, RefusedUpdates::As::WriteConflict, kTries);
        EXPECT_NO_THROW(ReleaseExclusiveUse("ABC"));
    }
    // Exclusive use is granted afresh before the retry; the kept release must not take back this
    // new grant, so the mark is still -1 after the tick and only an explicit release clears it.
    ASSERT_TRUE(TakeExclusiveUse("ABC"));
    EXPECT_EQ(KeptReleaseRetry().tick(), KeptReleaseRetry::Outcome::GivenBack);
    EXPECT_EQ(exclusive(), -1);
    ReleaseExclusiveUse("ABC");
    EXPECT_EQ(exclusive(), 0);
    EXPECT_TRUE(prompts->messages().empty());
}

QUENDLE_DB_TEST(LogonStateDb);

TEST(ProfileTrace, AppendsLinesToOneOpenFile)
{
    QTemporaryDir dir;
    // Resetting the shared state before and after keeps the temporary app path from leaking into
    // other tests.
    resetCoreState();
    coreState().gstrAppPath = dir.path();
    WriteProfileTrace("first");
    WriteProfileTrace("second");
    // Closing writes out the trace. Each line ends with ") " and a carriage return before its line
    // feed, so two lines split on line feeds give three pieces, the last one empty.
    CloseProfileTrace();
    QFile f(QDir(dir.path()).filePath("QndProfile.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("first ( "));
    EXPECT_TRUE(lines[0].endsWith(" ) \r"));
    EXPECT_TRUE(lines[1].startsWith("second ( "));
    resetCoreState();
}
