// Two workstations' transactions that the server breaks for each other (a deadlock): the one broken
// fails plainly, whole, with nothing retried inside it.
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/db/testkit/LockWaits.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "platform/db/testkit/RefusedUpdates.h"
#include "platform/error/AppError.h"

#include <QDateTime>
#include <QSqlQuery>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <optional>

using namespace quendle;
using namespace quendle::db;
using quendle::db::testkit::DbTest;

class WriteConflictTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (engine() != Engine::PostgreSQL)
            GTEST_SKIP() << "SQLite lets one writer in at a time: no two transactions wait on each other";
        conn().execute("CREATE TABLE counter (name VARCHAR(20) PRIMARY KEY, n INTEGER)");
        conn().execute("CREATE TABLE note (id INTEGER PRIMARY KEY)");
        conn().execute("INSERT INTO counter VALUES ('first', 0), ('second', 0)");
        other = testkit::connectAsAnotherProgram(db().connectionString());
        // The other workstation waits longest before it looks for a deadlock: this one is broken.
        other->execute("SET deadlock_timeout = '20s'");
    }
    std::shared_ptr<Connection> other;
};

TEST_P(WriteConflictTest, ADeadlockEndsTheBrokenTransactionWholeInPlainWords)
{
    auto watcher = testkit::connectAsAnotherProgram(db().connectionString());
    const qint64 theirs = testkit::sessionOf(*other);
    Transaction tx(conn());
    conn().execute("INSERT INTO note VALUES (1)");
    conn().execute("UPDATE counter SET n = n + 1 WHERE name = 'first'");
    // The other workstation takes the two rows the other way round.
    auto theirWrite = std::async(std::launch::async, [&] {
        other->beginTrans();
        other->execute("UPDATE counter SET n = n + 10 WHERE name = 'second'");
        other->execute("UPDATE counter SET n = n + 10 WHERE name = 'first'");
        other->commitTrans();
    });
    ASSERT_TRUE(testkit::waitsForALock(*watcher, theirs)) << "the other workstation never waited";
    try {
        // Inside a scope of its own, as a step of a write is: its savepoint cannot keep the
        // transaction, which the server has broken.
        Transaction step(conn());
        conn().execute("UPDATE counter SET n = n + 1 WHERE name = 'second'");
        ADD_FAILURE() << "no deadlock";
    } catch (const AppError& e) {
        EXPECT_TRUE(isWriteConflict(e));
        EXPECT_EQ(e.description(), writeConflictText());
        EXPECT_FALSE(e.description().contains("deadlock"));
    }
    EXPECT_TRUE(conn().inTransaction());
    EXPECT_TRUE(conn().transactionBroken());
    // Every later statement of it fails the same way: nothing runs again inside it.
    try {
        conn().execute("UPDATE counter SET n = n + 1 WHERE name = 'second'");
        ADD_FAILURE() << "a statement ran inside a broken transaction";
    } catch (const AppError& e) {
        EXPECT_TRUE(isWriteConflict(e));
    }
    try {
        tx.commit();
        ADD_FAILURE() << "a broken transaction committed";
    } catch (const AppError& e) {
        EXPECT_TRUE(isWriteConflict(e));
    }
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_FALSE(conn().transactionBroken());
    theirWrite.get();
    // Nothing of the broken transaction was kept; the other's write landed whole.
    EXPECT_EQ(conn().count("SELECT id FROM note"), 0);
    EXPECT_EQ(conn().scalar("SELECT n FROM counter WHERE name = 'first'").toInt(), 10);
    EXPECT_EQ(conn().scalar("SELECT n FROM counter WHERE name = 'second'").toInt(), 10);
    // The connection works on.
    atomically(conn(), [&] { conn().execute("INSERT INTO note VALUES (2)"); });
    EXPECT_EQ(conn().count("SELECT id FROM note"), 1);
}

QUENDLE_DB_TEST(WriteConflictTest);

// A registry whose transactions the server runs serializable: two workstations each read what the
// other writes, and the second COMMIT is refused. That write is refused plainly, nothing of it kept,
// and the connection's next read and next write transaction run.
TEST_P(WriteConflictTest, ACommitTheServerRefusesLeavesTheConnectionWorking)
{
    conn().execute("SET default_transaction_isolation = 'serializable'");
    other->execute("SET default_transaction_isolation = 'serializable'");
    {
        Transaction tx(conn());
        conn().scalar("SELECT n FROM counter WHERE name = 'second'");
        conn().execute("UPDATE counter SET n = n + 1 WHERE name = 'first'");
        conn().execute("INSERT INTO note VALUES (1)");
        other->beginTrans();
        other->scalar("SELECT n FROM counter WHERE name = 'first'");
        other->execute("UPDATE counter SET n = n + 10 WHERE name = 'second'");
        other->commitTrans();
        try {
            tx.commit();
            ADD_FAILURE() << "the server let both transactions commit";
        } catch (const AppError& e) {
            EXPECT_TRUE(isWriteConflict(e)) << e.description().toStdString();
            EXPECT_EQ(e.description(), writeConflictText());
        }
    }
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_FALSE(conn().transactionFailed());
    EXPECT_FALSE(conn().transactionBroken());
    // Nothing of it was kept; the other's write landed.
    EXPECT_EQ(conn().count("SELECT id FROM note"), 0);
    EXPECT_EQ(conn().scalar("SELECT n FROM counter WHERE name = 'first'").toInt(), 0);
    EXPECT_EQ(conn().scalar("SELECT n FROM counter WHERE name = 'second'").toInt(), 10);
    // The next write transaction on the same connection lands.
    atomically(conn(), [&] {
        conn().execute("UPDATE counter SET n = n + 1 WHERE name = 'first'");
        conn().execute("INSERT INTO note VALUES (2)");
    });
    EXPECT_EQ(other->scalar("SELECT n FROM counter WHERE name = 'first'").toInt(), 1);
    EXPECT_EQ(other->count("SELECT id FROM note"), 1);
}

// A statement of the transaction failed and its failure was passed over: the server can only roll
// the transaction back, and its COMMIT says so, never that the work was saved.
TEST_P(WriteConflictTest, ACommitOfATransactionTheServerFailedIsRefused)
{
    {
        Transaction tx(conn());
        conn().execute("INSERT INTO note VALUES (1)");
        EXPECT_THROW(conn().execute("INSERT INTO note VALUES (1)"), AppError);
        EXPECT_THROW(tx.commit(), AppError);
    }
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(conn().count("SELECT id FROM note"), 0);
    atomically(conn(), [&] { conn().execute("INSERT INTO note VALUES (1)"); });
    EXPECT_EQ(conn().count("SELECT id FROM note"), 1);
}

namespace {
QList<int> numbersRead(Connection& c, const QString& sql, const QVariantList& params = {})
{
    QList<int> read;
    c.readRows(sql, params, [&](const QSqlQuery& q) { read << q.value(0).toInt(); });
    return read;
}
} // namespace

// A registry whose server runs every transaction serializable: a workstation's kept prepared write
// waits for another program's write to the same row, which commits, and the server refuses it.
// Whatever comes next on the connection (a read of rows with or without values, a scalar, a count, a
// write, a transaction), after a refusal inside or outside a transaction, runs and reads every row.
TEST_P(WriteConflictTest, AStatementTheServerRefusedLeavesTheConnectionReadingOn)
{
    const QList<int> stored{10, 0};
    const std::vector<std::pair<const char*, std::function<void(Connection&)>>> nextOnes{
        {"a read of rows with values",
         [&](Connection& c) { EXPECT_EQ(numbersRead(c, "SELECT n FROM counter WHERE n >= ? ORDER BY name", {0}), stored); }},
        {"a read of rows without values",
         [&](Connection& c) { EXPECT_EQ(numbersRead(c, "SELECT n FROM counter ORDER BY name"), stored); }},
        {"a read of rows inside a transaction",
         [&](Connection& c) {
             atomically(c, [&] {
                 EXPECT_EQ(numbersRead(c, "SELECT n FROM counter WHERE n >= ? ORDER BY name", {0}), stored);
             });
         }},
        {"a scalar", [](Connection& c) { EXPECT_EQ(c.scalar("SELECT n FROM counter WHERE name = ?", {"first"}).toInt(), 10); }},
        {"a count", [](Connection& c) { EXPECT_EQ(c.count("SELECT name FROM counter WHERE n >= ?", {0}), 2); }},
        {"a write", [](Connection& c) { EXPECT_EQ(c.execute("UPDATE counter SET n = ? WHERE name = ?", {5, "second"}), 1); }},
        {"a write transaction",
         [](Connection& c) {
             atomically(c, [&] { c.execute("INSERT INTO note VALUES (?)", {7}); });
             EXPECT_EQ(c.count("SELECT id FROM note"), 1);
         }},
    };
    conn().execute("ALTER TABLE counter ADD COLUMN stamp TIMESTAMP");
    // Every session of the registry runs serializable, as on a server set so. The other program
    // and the watcher serve every round; ours is new in each.
    auto theirs = testkit::connectAsAnotherProgram(db().connectionString());
    theirs->execute("SET default_transaction_isolation = 'serializable'");
    auto watcher = testkit::connectAsAnotherProgram(db().connectionString());
    for (const bool inTransaction : {false, true}) {
        for (const auto& [name, next] : nextOnes) {
            SCOPED_TRACE(std::string(name) + (inTransaction ? ", after a refusal inside a transaction" : ""));
            conn().execute("UPDATE counter SET n = 0, stamp = NULL");
            conn().execute("DELETE FROM note");
            auto ours = Connection::connect(db().connectionString());
            ours->execute("SET default_transaction_isolation = 'serializable'");
            const qint64 ourSession = testkit::sessionOf(*ours);
            theirs->beginTrans();
            theirs->execute("UPDATE counter SET n = 10 WHERE name = 'first'");
            // A write with a time among its values, which the connection keeps prepared.
            auto refused = std::async(std::launch::async, [&, inTransaction = inTransaction] {
                const auto write = [&] {
                    ours->execute("UPDATE counter SET n = ?, stamp = ? WHERE name = ?",
                                  {1, QDateTime::currentDateTime(), "first"});
                };
                if (inTransaction)
                    atomically(*ours, write);
                else
                    write();
            });
            ASSERT_TRUE(testkit::waitsForALock(*watcher, ourSession));
            theirs->commitTrans();
            try {
                refused.get();
                ADD_FAILURE() << "the server let a write over another's committed one through";
            } catch (const AppError& e) {
                EXPECT_TRUE(isWriteConflict(e)) << e.description().toStdString();
            }
            EXPECT_FALSE(ours->inTransaction());
            next(*ours);
            // And the statements after it.
            EXPECT_EQ(numbersRead(*ours, "SELECT n FROM counter WHERE name <> ? ORDER BY name", {""}).size(), 2);
            EXPECT_EQ(ours->scalar("SELECT COUNT(*) FROM counter").toInt(), 2);
        }
    }
}

// A write in a transaction of its own that the server refuses for a write at the same moment (here a
// trigger raises its serialization failure) runs again whole in a new transaction, up to the runs
// allowed; the last refusal is raised, nothing of the write kept. Inside a caller's transaction it
// runs once: the refusal has broken that transaction, which its owner undoes.
TEST_P(WriteConflictTest, AWriteRefusedForAWriteAtTheSameMomentRunsAgainInANewTransaction)
{
    const struct {
        const char* name;
        int refusals;
        bool callersTransaction;
        int runs;
        bool lands;
    } cases[] = {
        {"refused once", 1, false, 2, true},
        {"refused at every run", 3, false, 3, false},
        {"inside a caller's transaction", 1, true, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute("UPDATE counter SET n = 0");
        conn().execute("DELETE FROM note");
        testkit::RefusedUpdates refused(conn(), "counter", "NEW.n > OLD.n", testkit::RefusedUpdates::As::WriteConflict,
                                        c.refusals);
        std::optional<Transaction> callers;
        if (c.callersTransaction)
            callers.emplace(conn());
        int runs = 0;
        try {
            rerunOnWriteConflict(conn(), 3, [&] {
                ++runs;
                conn().execute("INSERT INTO note VALUES (?)", {runs});
                conn().execute("UPDATE counter SET n = n + 1 WHERE name = 'first'");
            });
            EXPECT_TRUE(c.lands);
        } catch (const AppError& e) {
            EXPECT_FALSE(c.lands);
            EXPECT_TRUE(isWriteConflict(e)) << e.description().toStdString();
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(conn().transactionBroken(), c.callersTransaction);
        callers.reset();
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_EQ(conn().count("SELECT id FROM note"), c.lands ? 1 : 0);
        EXPECT_EQ(conn().scalar("SELECT n FROM counter WHERE name = 'first'").toInt(), c.lands ? 1 : 0);
    }
}
