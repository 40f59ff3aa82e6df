#include "platform/db/Connection.h"
#include "platform/db/ReadOnlyExecutor.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/db/testkit/ThrowawayServer.h"
#include "platform/error/AppError.h"
#include "testsupport/ExpectAppError.h"

#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace quendle;
using namespace quendle::db;
using quendle::db::testkit::DbTest;
using quendle::testsupport::caughtAppError;

namespace {
void expectLost(const AppError& e)
{
    EXPECT_EQ(e.number(), errnum::ConnectionLost);
    EXPECT_EQ(e.description(), connectionLostText());
}
} // namespace

// The server ending a session (a restart, a failover, an administrator): the sessions of a
// PostgreSQL server only; a SQLite file has none.
class LostSession : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (engine() != Engine::PostgreSQL)
            GTEST_SKIP() << "a SQLite file has no server session";
        conn().execute("CREATE TABLE t (a INTEGER)");
        conn().execute("INSERT INTO t (a) VALUES (?)", {1});
    }
    // Ends the connection's session from another one, as pg_terminate_backend does for an
    // administrator, and waits until its server process has ended.
    void endSession(Connection& c)
    {
        const QVariant pid = c.scalar("SELECT pg_backend_pid()");
        ASSERT_TRUE(db().connect()->scalar("SELECT pg_terminate_backend(?, 10000)", {pid}).toBool());
    }
    qint64 backend(Connection& c) { return c.scalar("SELECT pg_backend_pid()").toLongLong(); }
};

// A session the server ended while the connection sat idle (a restart, an administrator): the
// next statement, on every road, is found before it is sent and runs on a session opened again,
// with nothing said and its kept prepared forms made afresh.
TEST_P(LostSession, AStatementAfterAnIdleSessionEndedRunsOnANewSessionWithNothingSaid)
{
    struct Case {
        const char* road;
        std::function<qint64(Connection&)> run; // the count of rows in t
    };
    const Case cases[] = {
        {"exec", [](Connection& c) { return c.scalar("SELECT COUNT(*) FROM t").toLongLong(); }},
        {"kept statement with values",
         [](Connection& c) { return c.scalar("SELECT COUNT(*) FROM t WHERE a >= ?", {0}).toLongLong(); }},
        {"write with values apart", [](Connection& c) { return qint64(c.execute("UPDATE t SET a = ?", {1})); }},
        {"rows read",
         [](Connection& c) {
             qint64 n = 0;
             c.readRows("SELECT a FROM t WHERE a = ?", {1}, [&](const QSqlQuery&) { ++n; });
             return n;
         }},
        {"recordset", [](Connection& c) { return qint64(Recordset::open(c, "SELECT a FROM t").recordCount()); }},
        {"catalog", [](Connection& c) { return qint64(c.tableExists("T") ? 1 : 0); }},
        {"transaction begun", [](Connection& c) {
             return atomically(c, [&] { return qint64(c.execute("UPDATE t SET a = ?", {1})); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        ASSERT_EQ(c.run(conn()), 1); // its prepared forms kept on the session about to end
        const qint64 before = backend(conn());
        endSession(conn());
        conn().clearErrors();
        EXPECT_EQ(c.run(conn()), 1);
        EXPECT_TRUE(conn().errors().isEmpty());
        EXPECT_FALSE(conn().sessionLost());
        EXPECT_NE(backend(conn()), before);
    }
}

// A statement the loss cut short after it was sent may have run: it fails as lost and is never
// sent again (the sequence moved once); the next statement opens a session again.
TEST_P(LostSession, AStatementCutShortAfterItWasSentIsNamedLostAndNotSentAgain)
{
    conn().execute("CREATE SEQUENCE sent_once");
    expectLost(caughtAppError(
        [&] { conn().scalar("SELECT n, pg_terminate_backend(pg_backend_pid()), pg_sleep(5) "
                            "FROM (SELECT nextval('sent_once') AS n) s"); }));
    EXPECT_TRUE(conn().sessionLost());
    EXPECT_EQ(conn().scalar("SELECT last_value FROM sent_once").toLongLong(), 1);
    EXPECT_FALSE(conn().sessionLost());
}

// Work left for the server while it could not be reached (a lock to give back) runs on the first
// session opened again, before the statement that opens it; work the server drops again waits
// for the next session, and work that fails otherwise is not run twice.
TEST_P(LostSession, WorkLeftForTheServerRunsOnceItAnswersBeforeTheNextStatement)
{
    conn().execute("CREATE TABLE marks (who VARCHAR(3))");
    conn().execute("INSERT INTO marks (who) VALUES ('ADM')");
    int failing = 0;
    {
        testkit::ServerOutOfReach down(conn());
        expectLost(caughtAppError([&] { conn().execute("DELETE FROM marks WHERE who = ?", {"ADM"}); }));
        conn().whenBack("marks", [](Connection& c) { c.execute("DELETE FROM marks WHERE who = ?", {"ADM"}); });
        conn().whenBack("failing", [&](Connection& c) {
            ++failing;
            c.execute("DELETE FROM no_such_table");
        });
        EXPECT_TRUE(conn().workWaitsForServer());
        expectLost(caughtAppError([&] { conn().scalar("SELECT COUNT(*) FROM marks"); }));
        EXPECT_TRUE(conn().workWaitsForServer());
        EXPECT_EQ(failing, 0);
    }
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM marks").toLongLong(), 0);
    EXPECT_FALSE(conn().workWaitsForServer());
    EXPECT_EQ(failing, 1);
    endSession(conn());
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM marks").toLongLong(), 0);
    EXPECT_EQ(failing, 1);
}

// A retry of the work left for the server, with no statement of the user's: nothing runs inside a
// transaction (the work would join it), a try while the server is still out of reach fails as
// lost and keeps the work, and the first try once it answers runs the work on a session opened
// again.
TEST_P(LostSession, ARetryRunsTheWorkLeftOnceTheServerAnswersOutsideATransaction)
{
    conn().execute("CREATE TABLE marks (who VARCHAR(3))");
    conn().execute("INSERT INTO marks (who) VALUES ('ADM')");
    EXPECT_FALSE(conn().retryWorkWhenBack()); // nothing waits
    const auto release = [](Connection& c) { c.execute("DELETE FROM marks WHERE who = ?", {"ADM"}); };
    std::optional<testkit::ServerOutOfReach> down;
    {
        Transaction tx(conn());
        down.emplace(conn());
        expectLost(caughtAppError([&] { release(conn()); }));
        conn().whenBack("marks", release);
        EXPECT_FALSE(conn().retryWorkWhenBack()); // a try would fail as lost
        EXPECT_TRUE(conn().workWaitsForServer());
    }
    EXPECT_FALSE(conn().inTransaction());
    expectLost(caughtAppError([&] { conn().retryWorkWhenBack(); }));
    EXPECT_TRUE(conn().workWaitsForServer());
    down.reset();
    EXPECT_EQ(db().connect()->scalar("SELECT COUNT(*) FROM marks").toLongLong(), 1);
    EXPECT_TRUE(conn().retryWorkWhenBack());
    EXPECT_FALSE(conn().workWaitsForServer());
    EXPECT_FALSE(conn().sessionLost());
    EXPECT_EQ(db().connect()->scalar("SELECT COUNT(*) FROM marks").toLongLong(), 0);
}

// A transaction cannot outlive its session: every statement of it is refused as lost until its
// scope ends, which undoes nothing more and raises nothing; the next one begins afresh.
TEST_P(LostSession, ATransactionInProgressIsLostAndItsScopesUnwindCleanly)
{
    {
        Transaction outer(conn());
        conn().execute("INSERT INTO t (a) VALUES (?)", {2});
        {
            Transaction inner(conn());
            conn().execute("INSERT INTO t (a) VALUES (?)", {3});
            endSession(conn());
            expectLost(caughtAppError([&] { conn().execute("INSERT INTO t (a) VALUES (?)", {4}); }));
            expectLost(caughtAppError([&] { conn().scalar("SELECT COUNT(*) FROM t"); }));
            EXPECT_TRUE(conn().inTransaction());
            EXPECT_NO_THROW(inner.rollback());
        }
        EXPECT_NO_THROW(outer.rollback());
        EXPECT_FALSE(conn().inTransaction());
    }
    {
        Transaction tx(conn());
        conn().execute("INSERT INTO t (a) VALUES (?)", {5});
        endSession(conn());
        expectLost(caughtAppError([&] { tx.commit(); }));
        EXPECT_FALSE(conn().inTransaction());
    }
    atomically(conn(), [&] { conn().execute("INSERT INTO t (a) VALUES (?)", {6}); });
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM t").toLongLong(), 2); // 1 and 6
}

// Every connection of the program whose session the server ended opens its own again quietly;
// one whose session lives on keeps it.
TEST_P(LostSession, EveryConnectionToTheServerOpensAgainQuietly)
{
    auto other = db().connect();
    auto untouched = db().connect();
    const qint64 untouchedBackend = backend(*untouched);
    endSession(conn());
    endSession(*other);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM t").toLongLong(), 1);
    EXPECT_EQ(other->scalar("SELECT COUNT(*) FROM t").toLongLong(), 1);
    EXPECT_EQ(backend(*untouched), untouchedBackend);
}

// A server stopped for maintenance and started again: every statement fails plainly while it is
// down, without giving up the connection, and the first one after it is back works; a restart
// while the connections sit idle costs them nothing.
TEST_P(LostSession, AServerStoppedAndStartedAgainIsReachedAgain)
{
    testkit::ThrowawayServer server;
    ASSERT_FALSE(server.connectionString().isEmpty());
    Connection main, control;
    main.open(server.connectionString());
    control.open(server.connectionString());
    main.execute("CREATE TABLE r (a INTEGER)");
    server.stop();
    for (int attempt = 0; attempt < 2; ++attempt)
        expectLost(caughtAppError([&] { main.execute("INSERT INTO r (a) VALUES (?)", {attempt}); }));
    EXPECT_TRUE(main.isOpen());
    server.start();
    main.execute("INSERT INTO r (a) VALUES (?)", {7});
    EXPECT_EQ(main.scalar("SELECT SUM(a) FROM r").toLongLong(), 7);
    EXPECT_EQ(control.scalar("SELECT COUNT(*) FROM r").toLongLong(), 1);
    server.stop();
    server.start();
    main.execute("INSERT INTO r (a) VALUES (?)", {8});
    EXPECT_EQ(control.scalar("SELECT SUM(a) FROM r").toLongLong(), 15);
    EXPECT_TRUE(main.errors().isEmpty());
}

// A user's query while the server is out of reach: the reader's own session cannot be opened, and
// that is named as the lost connection, not as a sign-on refused.
TEST_P(LostSession, AQueryWhileTheServerIsOutOfReachNamesTheLoss)
{
    testkit::ServerOutOfReach down(conn());
    expectLost(caughtAppError([&] { ReadOnlyExecutor reader(conn()); }));
}

// The server ends the session of a user's query while it runs (an administrator, a restart): the
// loss is named plainly, not in the server's words, and the query is not run again. A session
// ended between queries is opened again for the next one, and one that cannot be opened while the
// server is out of reach is named as the loss too; once the server answers, queries run again.
TEST_P(LostSession, AQueryWhoseSessionTheServerEndsNamesTheLossAndTheNextQueryRuns)
{
    ReadOnlyExecutor::grantReaderRole(conn());
    ReadOnlyExecutor reader(conn());
    const auto readerBackend = [&](const char* running) {
        return conn().scalar("SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND "
                             "application_name = 'Quendle query' AND query LIKE ?",
                             {QString(running) + '%'});
    };
    const auto end = [&](const QVariant& pid) {
        ASSERT_TRUE(pid.isValid());
        ASSERT_TRUE(conn().scalar("SELECT pg_terminate_backend(?, 10000)", {pid}).toBool());
    };
    const auto count = [&] {
        Recordset rs = reader.run("SELECT COUNT(*) AS n FROM t");
        return rs.value(0).toLongLong();
    };

    // Ended while its statement sleeps on the server: the reader waits, asking whether to go on.
    bool ended = false;
    const auto endWhileSleeping = [&] {
        if (!ended && readerBackend("SELECT pg_sleep").isValid()) {
            end(readerBackend("SELECT pg_sleep"));
            ended = true;
        }
        return false;
    };
    expectLost(caughtAppError([&] { reader.run("SELECT pg_sleep(20) AS s", {}, endWhileSleeping); }));
    EXPECT_TRUE(ended);
    EXPECT_EQ(count(), 1);

    end(readerBackend("")); // between queries
    EXPECT_EQ(count(), 1);

    end(readerBackend(""));
    {
        testkit::ServerOutOfReach down(conn());
        expectLost(caughtAppError([&] { count(); }));
    }
    EXPECT_EQ(count(), 1);
}

QUENDLE_DB_TEST(LostSession);
