#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/db/testkit/RefusedUpdates.h"
#include "platform/db/testkit/TestDatabase.h"
#include "platform/error/AppError.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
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
        "CREATE TABLE USERS (USERID VARCHAR(3) NOT NULL PRIMARY KEY, NAME VARCHAR(40));"
        "INSERT INTO USERS (USERID, NAME) VALUES ('ANN', 'ANN ARBOR');"
        "INSERT INTO PATIENTS (PatientID, NameX) VALUES (1, 'A,B,');"
        "INSERT INTO PATIENTS (PatientID, NameX) VALUES (2, 'C,D,');"
        "INSERT INTO ABSTRACTS (AbsRefID, AbstractLockedBy) VALUES (10, '');"
        "INSERT INTO LOCKMANAGER (TABLENAME, DESCRIPTION) VALUES ('ABS', 'Abstracts')"));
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
        // A group held now is held past the wait, unless a test waits; each refusal is noted.
        for (DataServices* ds : {&ann, &bob}) {
            ds->setTableGroupWait(std::chrono::milliseconds(0));
            ds->setRefusalReport([this](const DataServices::TableGroupRefusal& r) { refusals << r.text(); });
        }
    }
    // The pauses of a wait are counted and run pause(n) for the nth, sleeping nothing.
    void countPauses(DataServices& ds, std::function<void(int)> pause = {})
    {
        ds.setTableGroupPause([this, pause](std::chrono::milliseconds step) {
            EXPECT_GT(step.count(), 0);
            EXPECT_LE(step, DataServices::kTableGroupWaitStep);
            ++pauses;
            if (pause)
                pause(pauses);
        });
    }
    QString holder(const QString& group)
    {
        return conn()
            .scalar("SELECT USERID FROM LOCKMANAGER WHERE TABLENAME = ? AND LOCKSTATUS = 'L'", {group})
            .toString();
    }
    DataServices ann;
    DataServices bob;
    std::shared_ptr<Connection> bobConn;
    QStringList refusals;
    int pauses = 0;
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

// Inside a transaction the caller has open a group is tried once, never waited for (the caller's
// rows would be held meanwhile), and the refusal is said once that transaction has ended.
TEST_P(DataServicesDb, LockInsideACallersTransactionKeepsItsWork)
{
    ASSERT_TRUE(bob.lockTables("CRF"));
    ann.setTableGroupWait(std::chrono::hours(1));
    countPauses(ann);
    db::Transaction tx(conn());
    conn().execute("UPDATE PATIENTS SET NameX = 'X' WHERE PatientID = 1");
    EXPECT_FALSE(ann.lockTables("ABSCRF")); // refused: the ABS part is undone, the caller's work stays
    EXPECT_EQ(pauses, 0);
    EXPECT_TRUE(refusals.isEmpty());
    EXPECT_TRUE(conn().inTransaction());
    EXPECT_TRUE(ann.lockTables("PRJ"));
    tx.commit();
    EXPECT_EQ(refusals, QStringList{"Table group CRF is in use by user BOB.\nNothing was saved. Try again in a moment."});
    EXPECT_EQ(conn().scalar("SELECT NameX FROM PATIENTS WHERE PatientID = 1").toString(), "X");
    EXPECT_EQ(conn().count("SELECT * FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'"), 2);
    EXPECT_TRUE(bob.lockTables("ABS"));
}

TEST_P(DataServicesDb, TwoWorkstationsRacingForOneCaseLockOnlyOneWins)
{
    const QString cs = db().connectionString();
    for (int round = 0; round < 5; ++round) {
        const QString caseId = round % 2 ? "1" : "2";
        conn().execute("UPDATE PATIENTS SET CaseLockedBy = NULL");
        std::atomic<int> ready{0};
        std::atomic<int> caseWins{0};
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
            });
        }
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(caseWins, 1);
    }
}

// Workstations writing under the same groups at the same moment all land, one after the other:
// each waits for the group another holds around its write, and never two hold it at once.
TEST_P(DataServicesDb, WorkstationsTakingTheSameGroupsAtOnceAllLand)
{
    constexpr int kStations = 4;
    constexpr int kRounds = 10;
    const QString cs = db().connectionString();
    std::atomic<int> ready{0};
    std::atomic<int> insideAbs{0}; // workstations holding ABS now
    std::atomic<int> insideMed{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> landed{0};
    std::vector<QString> failures(kStations);
    std::vector<std::thread> threads;
    for (int t = 0; t < kStations; ++t) {
        threads.emplace_back([&, t] {
            try {
                auto c = Connection::connect(cs);
                DataServices ds;
                ds.setMainConnection(c);
                ds.setUserID(QString("U%1").arg(t));
                // Far longer than any write holds the groups: the outcome does not hang on speed.
                ds.setTableGroupWait(std::chrono::minutes(2));
                ds.setRefusalReport([&, t](const DataServices::TableGroupRefusal& r) { failures[t] += r.text(); });
                ++ready;
                while (ready < kStations) {
                }
                for (int round = 0; round < kRounds; ++round) {
                    // Taken in different orders and mixes: ABSMED, MEDABS, ABS, MED.
                    static const char* codes[] = {"ABSMED", "MEDABS", "ABS", "MED"};
                    const QString code = codes[(t + round) % 4];
                    if (!ds.lockTables(code))
                        continue;
                    const bool abs = code.contains("ABS");
                    const bool med = code.contains("MED");
                    if ((abs && ++insideAbs > 1) | (med && ++insideMed > 1))
                        ++overlaps;
                    c->execute("UPDATE PATIENTS SET NameX = ? WHERE PatientID = 1", {QString("U%1 %2").arg(t).arg(round)});
                    std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the write's moment
                    if (abs)
                        --insideAbs;
                    if (med)
                        --insideMed;
                    ++landed;
                    // Its answer says whether the groups are free now: another may have taken them.
                    ds.unlockTables(code);
                }
            } catch (const AppError& e) {
                failures[t] += e.description();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kStations; ++t)
        EXPECT_EQ(failures[t], "") << t;
    EXPECT_EQ(landed, kStations * kRounds);
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(conn().count("SELECT 1 FROM LOCKMANAGER WHERE LOCKSTATUS = 'L'"), 0);
}

// A group another workstation holds for a moment is waited for, in pauses between tries that hold
// nothing: the other's release lands in the pause, and the lock is taken with nothing said.
TEST_P(DataServicesDb, AGroupHeldForAMomentIsWaitedFor)
{
    ASSERT_TRUE(ann.lockTables("ABS"));
    bob.setTableGroupWait(DataServices::kTableGroupWait);
    countPauses(bob, [&](int n) {
        EXPECT_FALSE(bobConn->inTransaction());
        if (n == 2) {
            EXPECT_TRUE(ann.unlockTables("ABS")); // its own write, not held up by the waiting Bob
        }
    });
    EXPECT_TRUE(bob.lockTables("MEDABS"));
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(holder("ABS"), "BOB");
    EXPECT_EQ(holder("MED"), "BOB");
    EXPECT_TRUE(refusals.isEmpty());
}

// A group still held after the wait is refused once, naming each group held and its holder (with
// the user's name where USERS has it); nothing of the code is taken.
TEST_P(DataServicesDb, AGroupHeldPastTheWaitIsRefusedNamingItsHolder)
{
    conn().execute("INSERT INTO LOCKMANAGER (TABLENAME, DESCRIPTION) VALUES ('DEM', 'Patients')");
    conn().execute("INSERT INTO LOCKMANAGER (TABLENAME) VALUES ('MED')");
    DataServices cy;
    cy.setMainConnection(sharedConn());
    cy.setUserID("CY");
    ASSERT_TRUE(ann.lockTables("ABS"));
    ASSERT_TRUE(cy.lockTables("MED"));
    const struct {
        const char* code;
        QString said;
    } cases[] = {
        {"ABS", "Table group ABS (Abstracts) is in use by user ANN (ANN ARBOR).\nNothing was saved. Try again in a moment."},
        {"DEMMED", "Table group MED is in use by user CY.\nNothing was saved. Try again in a moment."},
        {"MEDDEMABS",
         "Table group ABS (Abstracts) is in use by user ANN (ANN ARBOR).\nTable group MED is in use by user CY.\n"
         "Nothing was saved. Try again in a moment."},
    };
    // The wait is measured by a clock each pause moves on by its step: 50, 50 and 20 ms, then
    // refused, however long the tries take.
    auto now = std::chrono::steady_clock::now();
    bob.setTableGroupClock([&now] { return now; });
    bob.setTableGroupWait(std::chrono::milliseconds(120));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        refusals.clear();
        std::vector<std::chrono::milliseconds> steps;
        bob.setTableGroupPause([&](std::chrono::milliseconds step) {
            steps.push_back(step);
            now += step;
        });
        EXPECT_FALSE(bob.lockTables(c.code));
        EXPECT_EQ(steps, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(50),
                                                                  std::chrono::milliseconds(50),
                                                                  std::chrono::milliseconds(20)}));
        EXPECT_EQ(refusals, QStringList{c.said});
        EXPECT_EQ(conn().count("SELECT 1 FROM LOCKMANAGER WHERE USERID = 'BOB'"), 0);
        EXPECT_EQ(bob.heldLocks(), 0);
    }
    EXPECT_EQ(holder("ABS"), "ANN");
    EXPECT_EQ(holder("MED"), "CY");
    EXPECT_EQ(holder("DEM"), "");
}

// The wait ends at once when its watch gives up (the program is to end now): refused as any
// group still held.
TEST_P(DataServicesDb, TheWaitEndsWhenItsWatchGivesUp)
{
    ASSERT_TRUE(ann.lockTables("ABS"));
    bob.setTableGroupWait(std::chrono::hours(1));
    bool ending = false;
    bob.setWaitWatch([&] { return ending; });
    countPauses(bob, [&](int) { ending = true; });
    EXPECT_FALSE(bob.lockTables("ABS"));
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(refusals.size(), 1);
    EXPECT_EQ(holder("ABS"), "ANN");
}

// A group marked locked by nobody is no other workstation's moment: an error said as such, not a
// refusal, nothing taken and nothing waited for.
TEST_P(DataServicesDb, AGroupLockedByNobodyIsAnError)
{
    conn().execute("UPDATE LOCKMANAGER SET LOCKSTATUS = 'L', USERID = NULL WHERE TABLENAME = 'ABS'");
    bob.setTableGroupWait(std::chrono::hours(1));
    countPauses(bob);
    try {
        bob.lockTables("MEDABS");
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.description(), "The table groups ABS, MED could not be locked (marked locked by no user: ABS).");
    }
    EXPECT_EQ(pauses, 0);
    EXPECT_TRUE(refusals.isEmpty());
    EXPECT_EQ(conn().count("SELECT 1 FROM LOCKMANAGER WHERE USERID = 'BOB'"), 0);
    EXPECT_FALSE(conn().inTransaction());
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
        [&](DataServices::LockKind, const QString& what, const QString&, DataServices::KeptFor) { reported << what; });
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

// The release of a guard that held a group around one write raises nothing, whatever fails, and
// keeps the release: the group stays marked, no longer among the locks held, until the connection's
// later try (the main window's retry) gives it back. One the database still refuses then is said
// once, as a refusal, and the group stays marked.
TEST_P(DataServicesDb, AGuardsReleaseThatFailsIsKeptForTheLaterTry)
{
    QStringList reported;
    ann.setReleaseFailureReport(
        [&](DataServices::LockKind kind, const QString& what, const QString& why, DataServices::KeptFor keptFor) {
            EXPECT_EQ(kind, DataServices::LockKind::TableGroup);
            EXPECT_EQ(keptFor, DataServices::KeptFor::Refusal);
            EXPECT_TRUE(why.contains("row held")) << why.toStdString();
            reported << what;
        });
    for (const bool refusedLater : {false, true}) {
        SCOPED_TRACE(refusedLater ? "refused on the later try" : "given back on the later try");
        ASSERT_TRUE(ann.lockTables("ABS"));
        std::optional<testkit::RefusedUpdates> refused;
        refused.emplace(conn(), "LOCKMANAGER", "OLD.LOCKSTATUS = 'L' AND NEW.LOCKSTATUS IS NULL");
        EXPECT_NO_THROW(ann.unlockTablesOrKeep("ABS"));
        EXPECT_EQ(holder("ABS"), "ANN");
        EXPECT_EQ(ann.heldLocks(), 0);
        EXPECT_EQ(ann.leftLocks(), 1);
        EXPECT_FALSE(conn().inTransaction());
        if (!refusedLater)
            refused.reset();
        EXPECT_TRUE(conn().retryWorkWhenBack());
        EXPECT_EQ(ann.leftLocks(), 0);
        EXPECT_EQ(holder("ABS"), refusedLater ? "ANN" : "");
        EXPECT_EQ(reported, refusedLater ? QStringList{"table group ABS"} : QStringList{});
        EXPECT_FALSE(conn().retryWorkWhenBack());
    }
    EXPECT_EQ(reported.size(), 1);
}

QUENDLE_DB_TEST(DataServicesDb);
