#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/db/testkit/HeldWriteLock.h"
#include "platform/error/AppError.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/ExpectAppError.h"

#include <QSqlQuery>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::db;
using quendle::db::testkit::DbTest;
using quendle::testsupport::CapturedLog;
using quendle::testsupport::caughtAppError;

// Another program's write holding up a statement of an embedded registry.
class BusyDatabase : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (engine() != Engine::SQLite)
            GTEST_SKIP() << "a server's lock waits follow its lock_timeout";
        conn().execute("CREATE TABLE t (a INTEGER)");
        conn().execute("INSERT INTO t (a) VALUES (1)");
    }
};

// A write still held up when the wait ends fails with the registry-busy error in plain words,
// SQLite's own going to the log; nothing of it is written, no transaction stays open, and once
// the other program is done the next write goes through at once.
TEST_P(BusyDatabase, AWriteHeldUpPastTheWaitFailsPlainlyAndWritesNothing)
{
    conn().setBusyTimeout(50);
    struct Road {
        const char* name;
        std::function<void(Connection&)> write;
    };
    const Road roads[] = {
        {"a write", [](Connection& c) { c.execute("INSERT INTO t (a) VALUES (?)", {2}); }},
        {"a transaction",
         [](Connection& c) {
             atomically(c, [&] {
                 c.execute("UPDATE t SET a = ?", {3});
                 c.execute("INSERT INTO t (a) VALUES (?)", {4});
             });
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        testkit::HeldWriteLock other(db().connectionString());
        CapturedLog log;
        const AppError e = caughtAppError([&] { road.write(conn()); });
        EXPECT_TRUE(isDatabaseBusy(e));
        EXPECT_EQ(e.description(), databaseBusyText());
        ASSERT_EQ(conn().errors().size(), 1);
        EXPECT_EQ(conn().errors().first().description, databaseBusyText());
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_TRUE(log.text().contains("database is locked")) << log.text().toStdString();
        other.release();
        EXPECT_TRUE(testkit::writeLockFree(db().connectionString()));
        EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM t").toLongLong(), 1);
        EXPECT_EQ(conn().scalar("SELECT a FROM t").toLongLong(), 1);
        conn().execute("UPDATE t SET a = ?", {1});
    }
}

// A lock the other program gives back within the program's own wait holds the write up, and it
// goes through with nothing said.
TEST_P(BusyDatabase, AShorterHoldIsWaitedForWithNothingSaid)
{
    {
        testkit::BriefWriteLock other(db().connectionString(), std::chrono::milliseconds(300));
        conn().execute("INSERT INTO t (a) VALUES (?)", {2});
    }
    EXPECT_TRUE(conn().errors().isEmpty());
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM t").toLongLong(), 2);
}

// A table the connection itself is still reading cannot be dropped: SQLite says so at once
// (SQLITE_LOCKED), without waiting for anyone. That is no other program's write but a fault of the
// program's own: it keeps SQLite's number and words, which go to the log as well, and is never
// named the busy registry.
TEST_P(BusyDatabase, AConflictInsideTheConnectionIsAFaultInItsOwnWordsNotTheBusyRegistry)
{
    conn().execute("INSERT INTO t (a) VALUES (2)");
    QSqlQuery reading = conn().exec("SELECT a FROM t");
    ASSERT_TRUE(reading.next()); // the read is left open
    CapturedLog log;
    const AppError e = caughtAppError([&] { conn().exec("DROP TABLE t"); });
    EXPECT_FALSE(isDatabaseBusy(e));
    EXPECT_EQ(e.number() & 0xff, 6) << e.number();
    EXPECT_EQ(e.description(), "database table is locked");
    EXPECT_NE(e.description(), databaseBusyText());
    ASSERT_EQ(conn().errors().size(), 1);
    EXPECT_EQ(conn().errors().first().nativeError, e.number());
    EXPECT_TRUE(log.text().contains("database table is locked")) << log.text().toStdString();
    reading.finish();
    conn().exec("DROP TABLE t");
    EXPECT_FALSE(conn().tableExists("t"));
}

QUENDLE_DB_TEST(BusyDatabase);
