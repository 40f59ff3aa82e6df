#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/db/testkit/TestDatabase.h"
#include "platform/error/AppError.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace quendle;
using namespace quendle::db;
using quendle::dataservices::DataServices;
using quendle::db::testkit::DbTest;

namespace {

void makeLockTables(Connection& c)
{
    c.executeScript(c.dialect().expandSchema(
        "CREATE TABLE PATIENTS (PatientID INTEGER PRIMARY KEY, NameX VARCHAR(40), CaseLockedBy VARCHAR(3), "
        "CaseLockedTime @TIMESTAMP@);"
        "CREATE TABLE ABSTRACTS (AbsRefID INTEGER PRIMARY KEY, AbstractLockedBy VARCHAR(3), AbstractLockedT @TIMESTAMP@);"
        "CREATE TABLE LOCKMANAGER (TABLENAME VARCHAR(3) NOT NULL PRIMARY KEY, USERID VARCHAR(3), "
        "DESCRIPTION VARCHAR(100), LOCKSTATUS VARCHAR(1), LOCKTIME @TIMESTAMP@);"
        "INSERT INTO PATIENTS (PatientID, NameX) VALUES (1, 'A,B,');"
        "INSERT INTO PATIENTS (PatientID, NameX) VALUES (2, 'C,D,');"
        "INSERT INTO ABSTRACTS (AbsRefID, AbstractLockedBy) VALUES (10, '');"
        "INSERT INTO LOCKMANAGER (TABLENAME) VALUES ('ABS')"));
}

} // namespace

class DataServicesDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        makeLockTables(conn());
        ann.setMainConnection(sharedConn());
        ann.setUserID("ANN");
        bobConn = db().connect();
        bob.setMainConnection(bobConn);
        bob.setUserID("BOB");
    }
    DataServices ann;
    DataServices bob;
    std::shared_ptr<Connection> bobConn;
};

TEST_P(DataServicesDb, CaseLockRefusesOthersUntilReleased)
{
    EXPECT_TRUE(ann.lockCase("1"));
    EXPECT_TRUE(ann.lockCase("1")); // again: still ours
    EXPECT_EQ(ann.caseLockedBy("1"), "ANN");
    EXPECT_FALSE(ann.isCaseLocked("1"));
    EXPECT_TRUE(bob.isCaseLocked("1"));
    EXPECT_FALSE(bob.lockCase("1"));
    EXPECT_TRUE(bob.lockCase("2"));
    bob.unlockCase("1"); // not Bob's: stays locked
    EXPECT_EQ(ann.caseLockedBy("1"), "ANN");
    ann.unlockCase("1");
    EXPECT_FALSE(bob.isCaseLocked("1"));
    EXPECT_TRUE(bob.lockCase("1"));
    EXPECT_FALSE(conn().scalar("SELECT CaseLockedTime FROM PATIENTS WHERE PatientID = 1").isNull());
}

TEST_P(DataServicesDb, AdministratorReleasesAnyCaseLock)
{
    ASSERT_TRUE(ann.lockCase("1"));
    EXPECT_TRUE(bob.unlockCase("1", 1));
    EXPECT_TRUE(conn().scalar("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 1").isNull());
}

TEST_P(DataServicesDb, MissingOrMalformedCaseCountsAsLocked)
{
    EXPECT_TRUE(ann.lockCase("999"));
    EXPECT_TRUE(ann.lockCase("not a number"));
    EXPECT_FALSE(ann.isCaseLocked("999"));
}

TEST_P(DataServicesDb, AbstractLockTreatsEmptyHolderAsFree)
{
    EXPECT_TRUE(ann.lockAbstract("10"));
    EXPECT_FALSE(bob.lockAbstract("10"));
    ann.unlockAbstract("10");
    EXPECT_TRUE(bob.lockAbstract("10"));
    EXPECT_TRUE(ann.unlockAbstract("10", 1));
}

TEST_P(DataServicesDb, TableGroupsAreAllOrNothing)
{
    EXPECT_TRUE(ann.lockTables("ABS"));
    // MED and DEM are free, ABS is Ann's: Bob gets none of them.
    EXPECT_FALSE(bob.lockTables("ABSMEDDEM"));
    EXPECT_EQ(conn().count("SELECT * FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'"), 1);
    EXPECT_TRUE(bob.lockTables("MEDDEM"));
    EXPECT_FALSE(ann.lockTables("DEM"));
    EXPECT_TRUE(ann.lockTables("ABS")); // ours already
    EXPECT_FALSE(bob.unlockTables("ABS"));
    EXPECT_TRUE(ann.unlockTables("ABS"));
    EXPECT_TRUE(bob.unlockTables("MEDDEM"));
    EXPECT_TRUE(ann.lockTables("absmeddem"));
    EXPECT_EQ(conn().scalar("SELECT USERID FROM LOCKMANAGER WHERE TABLENAME = 'DEM'").toString(), "ANN");
    EXPECT_TRUE(bob.unlockTables("ABSMEDDEM", 1));
    EXPECT_EQ(conn().count("SELECT * FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'"), 0);
}

TEST_P(DataServicesDb, BadGroupCodesAreRefused)
{
    for (const char* code : {"", "AB", "ABSM", "AB;", "A'S"})
        EXPECT_FALSE(ann.lockTables(code)) << code;
    EXPECT_EQ(DataServices::tableGroups("PRJCRF"), QStringList({"PRJ", "CRF"}));
}

TEST_P(DataServicesDb, LockInsideACallersTransactionKeepsItsWork)
{
    ASSERT_TRUE(bob.lockTables("CRF"));
    db::Transaction tx(conn());
    conn().execute("UPDATE PATIENTS SET NameX = 'X' WHERE PatientID = 1");
    EXPECT_FALSE(ann.lockTables("ABSCRF")); // refused: the ABS part is undone, the caller's work stays
    EXPECT_TRUE(conn().inTransaction());
    EXPECT_TRUE(ann.lockTables("PRJ"));
    tx.commit();
    EXPECT_EQ(conn().scalar("SELECT NameX FROM PATIENTS WHERE PatientID = 1").toString(), "X");
    EXPECT_EQ(conn().count("SELECT * FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'"), 2);
    EXPECT_TRUE(bob.lockTables("ABS"));
}

TEST_P(DataServicesDb, TwoWorkstationsRacingForOneLockOnlyOneWins)
{
    const QString cs = db().connectionString();
    for (int round = 0; round < 5; ++round) {
        const QString caseId = round % 2 ? "1" : "2";
        conn().execute("UPDATE PATIENTS SET CaseLockedBy = NULL");
        conn().execute("UPDATE LOCKMANAGER SET LOCKSTATUS = NULL, USERID = NULL");
        std::atomic<int> ready{0};
        std::atomic<int> caseWins{0};
        std::atomic<int> tableWins{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                auto c = Connection::connect(cs);
                DataServices ds;
                ds.setMainConnection(c);
                ds.setUserID(QString("U%1").arg(t));
                ++ready;
                while (ready < 4) {
                }
                if (ds.lockCase(caseId))
                    ++caseWins;
                if (ds.lockTables("ABSMED"))
                    ++tableWins;
            });
        }
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(caseWins, 1);
        EXPECT_EQ(tableWins, 1);
    }
}

// What a holder took and did not give back is released at its end, all of it and nothing of
// another holder's; what it gave back or lost to an administrator is not touched again.
TEST_P(DataServicesDb, HeldLocksAreReleasedAtTheEndOnlyWhereStillOurs)
{
    ASSERT_TRUE(ann.lockCase("1"));
    ASSERT_TRUE(ann.lockCase("2"));
    ASSERT_TRUE(ann.lockAbstract("10"));
    ASSERT_TRUE(ann.lockTables("ABS"));
    ASSERT_TRUE(ann.unlockCase("2"));
    EXPECT_EQ(ann.heldLocks(), 3);
    ASSERT_TRUE(bob.unlockAbstract("10", 1)); // an administrator's release
    ASSERT_TRUE(bob.lockAbstract("10"));
    ASSERT_TRUE(bob.lockCase("2"));
    ann.releaseHeldLocks();
    EXPECT_EQ(ann.heldLocks(), 0);
    EXPECT_EQ(ann.caseLockedBy("1"), "");
    EXPECT_EQ(ann.caseLockedBy("2"), "BOB");
    EXPECT_EQ(conn().scalar("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = 10").toString(), "BOB");
    EXPECT_EQ(conn().count("SELECT 1 FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'"), 0);
}

// An administrator's release, through the holder's own component or another workstation's, frees
// the lock and leaves the holder's mark: the lock is still its window's to take again (a new mark)
// and to let go.
TEST_P(DataServicesDb, AnAdministratorsReleaseLeavesTheHoldersMark)
{
    ASSERT_TRUE(ann.lockCase("1"));
    ASSERT_TRUE(ann.lockAbstract("10"));
    const quint64 caseMark = ann.caseHoldMark("1");
    const quint64 abstractMark = ann.abstractHoldMark("10");
    ASSERT_TRUE(ann.unlockCase("1", 1));
    ASSERT_TRUE(bob.unlockAbstract("10", 1));
    EXPECT_EQ(ann.caseLockedBy("1"), "");
    EXPECT_EQ(ann.abstractLockedBy("10"), "");
    EXPECT_EQ(ann.caseHoldMark("1"), caseMark);
    EXPECT_EQ(ann.abstractHoldMark("10"), abstractMark);
    EXPECT_EQ(ann.heldLocks(), 2);
    ASSERT_TRUE(ann.lockCase("1"));
    EXPECT_NE(ann.caseHoldMark("1"), caseMark);
    EXPECT_NE(ann.caseHoldMark("1"), 0u);
    EXPECT_TRUE(ann.unlockCase("1"));
    EXPECT_TRUE(ann.unlockAbstract("10"));
    EXPECT_EQ(ann.heldLocks(), 0);
    EXPECT_TRUE(bob.lockCase("1"));
}

// Case, abstract and table-group locks a window could not give back while the server was out of
// reach are released by the first statement that reaches it again, before that statement; one
// whose release fails otherwise is reported once and dropped.
TEST_P(DataServicesDb, LocksLeftDuringAnOutageAreReleasedByTheFirstStatementBack)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session";
    QStringList reported;
    ann.setReleaseFailureReport(
        [&](DataServices::LockKind, const QString& what, const QString&) { reported << what; });
    ASSERT_TRUE(ann.lockCase("1"));
    ASSERT_TRUE(ann.lockCase("2"));
    ASSERT_TRUE(ann.lockAbstract("10"));
    ASSERT_TRUE(ann.lockTables("ABS"));
    {
        testkit::ServerOutOfReach down(conn());
        EXPECT_THROW(ann.unlockCase("1"), AppError);
        EXPECT_THROW(ann.unlockAbstract("10"), AppError);
        EXPECT_THROW(ann.unlockTables("ABS"), AppError);
        EXPECT_THROW(ann.unlockCase("2"), AppError);
        EXPECT_EQ(ann.leftLocks(), 4);
    }
    bobConn->execute("ALTER TABLE ABSTRACTS RENAME TO ABSTRACTS_AWAY");
    EXPECT_TRUE(bob.lockCase("3")); // a statement of another connection releases nothing
    EXPECT_EQ(ann.leftLocks(), 4);
    EXPECT_EQ(conn().count("SELECT 1 FROM PATIENTS WHERE CaseLockedBy = 'ANN'"), 0);
    EXPECT_EQ(ann.leftLocks(), 0);
    EXPECT_TRUE(bob.lockTables("ABS"));
    EXPECT_EQ(reported, QStringList{"abstract 10"});
    ann.releaseLeftLocks();
    EXPECT_EQ(reported.size(), 1);
    bobConn->execute("ALTER TABLE ABSTRACTS_AWAY RENAME TO ABSTRACTS");
}

QUENDLE_DB_TEST(DataServicesDb);
