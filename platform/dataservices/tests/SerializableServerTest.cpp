// A registry whose database server runs every transaction serializable.
#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/testkit/CommitWhenWaitedOn.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/db/testkit/LockWaits.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "platform/db/testkit/RefusedUpdates.h"
#include "platform/db/testkit/TestDatabase.h"
#include "platform/error/AppError.h"
#include "testsupport/CapturedLog.h"

#include <QSqlQuery>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <vector>

using namespace quendle;
using namespace quendle::db;
using quendle::dataservices::DataServices;
using quendle::db::testkit::DbTest;

class SerializableServerTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (engine() != Engine::PostgreSQL)
            GTEST_SKIP() << "SQLite lets one writer in at a time";
        conn().executeScript(conn().dialect().expandSchema(
            "CREATE TABLE ABSTRACTS (AbsRefID INTEGER PRIMARY KEY, AbstractLockedBy VARCHAR(3), "
            "AbstractLockedT @TIMESTAMP@);"
            "INSERT INTO ABSTRACTS (AbsRefID, AbstractLockedBy) VALUES (10, '');"
            "INSERT INTO ABSTRACTS (AbsRefID, AbstractLockedBy) VALUES (11, '');"
            "INSERT INTO ABSTRACTS (AbsRefID, AbstractLockedBy) VALUES (12, '');"
            "CREATE TABLE PATIENTS (PatientID INTEGER PRIMARY KEY, NameX VARCHAR(40), CaseLockedBy VARCHAR(3), "
            "CaseLockedTime @TIMESTAMP@);"
            "INSERT INTO PATIENTS (PatientID, NameX) VALUES (1, 'A,B,');"
            "CREATE TABLE LOCKMANAGER (TABLENAME VARCHAR(3) NOT NULL PRIMARY KEY, USERID VARCHAR(3), "
            "DESCRIPTION VARCHAR(100), LOCKSTATUS VARCHAR(1), LOCKTIME @TIMESTAMP@);"
            "INSERT INTO LOCKMANAGER (TABLENAME, DESCRIPTION) VALUES ('ABS', 'Abstracts')"));
        // Every session opened from now on runs its transactions serializable.
        conn().exec("ALTER DATABASE " + conn().databaseName() + " SET default_transaction_isolation = 'serializable'");
    }
    // A lock of Ann's, as a table of cases names it: how it is taken and given back, another
    // workstation's write to its row, and its holder as stored.
    struct Lock {
        const char* what;
        std::function<bool(DataServices&)> take;
        std::function<bool(DataServices&)> giveBack;
        QString table;
        QString touch;
        QString holder;
    };
    static std::vector<Lock> locks()
    {
        return {
            {"table group ABS", [](DataServices& ds) { return ds.lockTables("ABS"); },
             [](DataServices& ds) { return ds.unlockTables("ABS"); }, "LOCKMANAGER",
             "UPDATE LOCKMANAGER SET LOCKTIME = LOCKTIME WHERE TABLENAME = 'ABS'",
             "SELECT USERID FROM LOCKMANAGER WHERE TABLENAME = 'ABS' AND LOCKSTATUS = 'L'"},
            {"case 1", [](DataServices& ds) { return ds.lockCase("1"); },
             [](DataServices& ds) { return ds.unlockCase("1"); }, "PATIENTS",
             "UPDATE PATIENTS SET NameX = 'A,C,' WHERE PatientID = 1",
             "SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 1"},
            {"abstract 10", [](DataServices& ds) { return ds.lockAbstract("10"); },
             [](DataServices& ds) { return ds.unlockAbstract("10"); }, "ABSTRACTS",
             "UPDATE ABSTRACTS SET AbstractLockedT = AbstractLockedT WHERE AbsRefID = 10",
             "SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = 10"},
        };
    }
    QString holderOf(const Lock& lock) { return conn().scalar(lock.holder).toString(); }
    // Ann's workstation on the connection given; every release said to her is a refusal, listed by
    // what it frees.
    static void signOnAnn(DataServices& ann, const std::shared_ptr<Connection>& ours, QStringList& reported)
    {
        ann.setMainConnection(ours);
        ann.setUserID("ANN");
        ann.setReleaseFailureReport(
            [&reported](DataServices::LockKind, const QString& what, const QString&, DataServices::KeptFor keptFor) {
                EXPECT_EQ(keptFor, DataServices::KeptFor::Refusal);
                reported << what;
            });
    }
    // The condition of a release of the lock's row: its holder cleared.
    static QString released(const Lock& lock)
    {
        if (lock.table == "LOCKMANAGER")
            return "OLD.LOCKSTATUS = 'L' AND NEW.LOCKSTATUS IS NULL";
        const QString by = lock.table == "PATIENTS" ? "CaseLockedBy" : "AbstractLockedBy";
        return QString("OLD.%1 <> '' AND NEW.%1 IS NULL").arg(by);
    }
};

// Two clerks take one pending abstract at the same moment: the other program's take commits while
// this one's waits, and the server refuses this one's for the concurrent update. The refusal is the
// program's own plain words, and the workstation's connection reads on: its next read of rows (the
// window's repaint), and every statement after it.
TEST_P(SerializableServerTest, AnAbstractTakenAtTheSameMomentLeavesTheLoserReadingOn)
{
    auto ours = Connection::connect(db().connectionString());
    ASSERT_EQ(ours->scalar("SHOW transaction_isolation").toString(), "serializable");
    DataServices ann;
    ann.setMainConnection(ours);
    ann.setUserID("ANN");
    auto theirs = testkit::connectAsAnotherProgram(db().connectionString());
    auto watcher = testkit::connectAsAnotherProgram(db().connectionString());
    const qint64 ourSession = testkit::sessionOf(*ours);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ours->execute("UPDATE ABSTRACTS SET AbstractLockedBy = ''");
        theirs->beginTrans();
        theirs->execute("UPDATE ABSTRACTS SET AbstractLockedBy = 'BOB' WHERE AbsRefID = 10");
        auto taken = std::async(std::launch::async, [&] { return ann.lockAbstract("10"); });
        ASSERT_TRUE(testkit::waitsForALock(*watcher, ourSession));
        theirs->commitTrans();
        try {
            EXPECT_FALSE(taken.get()) << "both clerks hold the abstract";
        } catch (const AppError& e) {
            EXPECT_TRUE(isWriteConflict(e)) << e.description().toStdString();
            EXPECT_EQ(e.description(), writeConflictText());
        }
        QList<qint64> ids;
        ours->readRows("SELECT AbsRefID FROM ABSTRACTS WHERE AbsRefID >= ? ORDER BY AbsRefID", {10},
                       [&](const QSqlQuery& q) { ids << q.value(0).toLongLong(); });
        EXPECT_EQ(ids, QList<qint64>({10, 11, 12}));
        EXPECT_EQ(ours->scalar("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = ?", {10}).toString(), "BOB");
        EXPECT_EQ(ours->count("SELECT AbsRefID FROM ABSTRACTS WHERE AbstractLockedBy = ?", {""}), 2);
        EXPECT_TRUE(ann.lockAbstract("11"));
    }
}

// Another workstation's write to the row of a lock this one gives back commits while the release
// waits for the row: the server refuses the release, whose reading of the row began before that
// write committed, and the release runs again in a new transaction and lands. The lock is free when
// the release returns; nothing is kept for later or said.
TEST_P(SerializableServerTest, AReleaseRefusedForAWriteAtTheSameMomentRunsAgain)
{
    auto ours = Connection::connect(db().connectionString());
    DataServices ann;
    QStringList reported;
    signOnAnn(ann, ours, reported);
    const qint64 ourSession = testkit::sessionOf(*ours);
    for (const Lock& lock : locks()) {
        SCOPED_TRACE(lock.what);
        ASSERT_TRUE(lock.take(ann));
        testsupport::CapturedLog log;
        testkit::CommitWhenWaitedOn theirs(db().connectionString(), lock.touch, {}, ourSession);
        EXPECT_TRUE(lock.giveBack(ann));
        EXPECT_EQ(theirs.finish(), "");
        EXPECT_TRUE(log.text().contains("(40001)")) << log.text().toStdString();
        EXPECT_EQ(holderOf(lock), "");
        EXPECT_EQ(ann.heldLocks(), 0);
        EXPECT_EQ(ann.leftLocks(), 0);
        EXPECT_FALSE(ours->workWaitsForServer());
        EXPECT_FALSE(ours->inTransaction());
    }
    EXPECT_TRUE(reported.isEmpty());
    DataServices bob;
    bob.setMainConnection(sharedConn());
    bob.setUserID("BOB");
    bob.setTableGroupWait(std::chrono::milliseconds(0));
    for (const Lock& lock : locks())
        EXPECT_TRUE(lock.take(bob)) << lock.what;
}

// A release the server refuses for writes at the same moment every time it runs (here a trigger
// raises the server's serialization failure) runs kReleaseTries times and is kept, with nothing said
// and the lock still marked; the connection's later try (the main window's retry) gives it back.
// Refused on that try as well, it is said once, as a refusal, and dropped. Taken again meanwhile,
// the lock is not given back by the release kept from before. At the program's end a refused
// release of what is still held is kept too, and given back by the release of the left locks.
TEST_P(SerializableServerTest, AReleaseRefusedEveryRunIsKeptForTheLaterTry)
{
    using testkit::RefusedUpdates;
    constexpr int kTries = DataServices::kReleaseTries;
    auto ours = Connection::connect(db().connectionString());
    DataServices ann;
    QStringList reported;
    signOnAnn(ann, ours, reported);
    for (const Lock& lock : locks()) {
        SCOPED_TRACE(lock.what);
        reported.clear();
        {
            ASSERT_TRUE(lock.take(ann));
            RefusedUpdates refused(conn(), lock.table, released(lock), RefusedUpdates::As::WriteConflict, kTries);
            EXPECT_FALSE(lock.giveBack(ann));
            EXPECT_EQ(refused.tried(), kTries);
            EXPECT_EQ(holderOf(lock), "ANN");
            EXPECT_EQ(ann.heldLocks(), 0);
            EXPECT_EQ(ann.leftLocks(), 1);
            EXPECT_FALSE(ours->inTransaction());
            EXPECT_TRUE(ours->retryWorkWhenBack());
            EXPECT_EQ(refused.tried(), kTries + 1);
            EXPECT_EQ(holderOf(lock), "");
            EXPECT_EQ(ann.leftLocks(), 0);
            EXPECT_TRUE(reported.isEmpty());
        }
        {
            ASSERT_TRUE(lock.take(ann));
            RefusedUpdates refused(conn(), lock.table, released(lock), RefusedUpdates::As::WriteConflict, 2 * kTries);
            EXPECT_FALSE(lock.giveBack(ann));
            EXPECT_TRUE(ours->retryWorkWhenBack());
            EXPECT_EQ(refused.tried(), 2 * kTries);
            EXPECT_EQ(reported, QStringList{lock.what});
            EXPECT_EQ(holderOf(lock), "ANN");
            EXPECT_EQ(ann.leftLocks(), 0);
            EXPECT_FALSE(ours->retryWorkWhenBack()); // nothing kept: said once
            ann.releaseLeftLocks();
            EXPECT_EQ(reported.size(), 1);
        }
        {
            // Still Ann's: taken again, as a window opens the record again.
            RefusedUpdates refused(conn(), lock.table, released(lock), RefusedUpdates::As::WriteConflict, kTries);
            EXPECT_FALSE(lock.giveBack(ann));
            ASSERT_TRUE(lock.take(ann));
            EXPECT_EQ(ann.leftLocks(), 0);
            ours->retryWorkWhenBack();
            EXPECT_EQ(refused.tried(), kTries);
            EXPECT_EQ(holderOf(lock), "ANN");
            EXPECT_EQ(ann.heldLocks(), 1);
        }
        {
            RefusedUpdates refused(conn(), lock.table, released(lock), RefusedUpdates::As::WriteConflict, kTries);
            EXPECT_NO_THROW(ann.releaseHeldLocks());
            EXPECT_EQ(holderOf(lock), "ANN");
            EXPECT_EQ(ann.leftLocks(), 1);
            ann.releaseLeftLocks();
            EXPECT_EQ(holderOf(lock), "");
            EXPECT_EQ(ann.leftLocks(), 0);
        }
        EXPECT_EQ(reported.size(), 1);
    }
}

QUENDLE_DB_TEST(SerializableServerTest);
