#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/error/AppError.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::db;
using quendle::db::testkit::DbTest;

class TransactionTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().execute("CREATE TABLE t (a INTEGER PRIMARY KEY)");
    }
    qint64 rows() { return conn().scalar("SELECT COUNT(*) FROM t").toLongLong(); }
};

TEST_P(TransactionTest, OwnScopeCommitsOrUndoesOnDestruction)
{
    {
        Transaction tx(conn());
        EXPECT_TRUE(tx.ownsTransaction());
        conn().execute("INSERT INTO t VALUES (1)");
    }
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(rows(), 0);
    atomically(conn(), [&] { conn().execute("INSERT INTO t VALUES (2)"); });
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(rows(), 1);
}

// A failed statement inside a joined scope must leave the caller's transaction usable: on
// PostgreSQL an error without a savepoint spoils the whole transaction.
TEST_P(TransactionTest, FailedJoinedScopeLeavesCallersTransactionUsable)
{
    Transaction outer(conn());
    conn().execute("INSERT INTO t VALUES (1)");
    EXPECT_THROW(atomically(conn(), [&] {
                     conn().execute("INSERT INTO t VALUES (2)");
                     conn().execute("INSERT INTO t VALUES (1)"); // duplicate key
                 }),
                 AppError);
    EXPECT_TRUE(conn().inTransaction());
    conn().execute("INSERT INTO t VALUES (3)");
    {
        Transaction inner(conn());
        EXPECT_FALSE(inner.ownsTransaction());
        conn().execute("INSERT INTO t VALUES (4)");
        inner.commit();
    }
    outer.commit();
    EXPECT_EQ(conn().scalar("SELECT SUM(a) FROM t").toLongLong(), 1 + 3 + 4);
}

TEST_P(TransactionTest, CallersRollbackUndoesCommittedInnerScope)
{
    {
        Transaction outer(conn());
        atomically(conn(), [&] { conn().execute("INSERT INTO t VALUES (1)"); });
    }
    EXPECT_EQ(rows(), 0);
}

// On PostgreSQL a statement error aborts the transaction, so releasing the savepoint fails: the
// scope must then still roll back to its savepoint and leave the caller's transaction usable.
TEST_P(TransactionTest, FailedReleaseStillRestoresCallersTransaction)
{
    {
        Transaction outer(conn());
        {
            Transaction inner(conn());
            conn().execute("INSERT INTO t VALUES (1)");
            EXPECT_THROW(conn().execute("INSERT INTO t VALUES (1)"), AppError);
            try {
                inner.commit();
            } catch (const AppError&) {
            }
        }
        conn().execute("INSERT INTO t VALUES (5)");
        outer.commit();
    }
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM t WHERE a = 5").toLongLong(), 1);
}

// A scope joined whole takes no savepoint: its work stands with the caller's, and its failure
// leaves the caller's transaction failed on both engines, refusing statements and the commit
// until it is rolled back; then the connection works as before.
TEST_P(TransactionTest, ScopeJoinedWholeStandsWithTheCallerOrFailsItWhole)
{
    {
        Transaction outer(conn());
        atomically(conn(), Join::Whole, [&] { conn().execute("INSERT INTO t VALUES (1)"); });
        EXPECT_FALSE(conn().transactionFailed());
        outer.commit();
    }
    EXPECT_EQ(rows(), 1);

    Transaction outer(conn());
    conn().execute("INSERT INTO t VALUES (2)");
    EXPECT_THROW(atomically(conn(), Join::Whole, [&] {
                     conn().execute("INSERT INTO t VALUES (3)");
                     conn().execute("INSERT INTO t VALUES (1)"); // duplicate key
                 }),
                 AppError);
    ASSERT_TRUE(conn().inTransaction());
    EXPECT_TRUE(conn().transactionFailed());
    EXPECT_THROW(conn().execute("INSERT INTO t VALUES (4)"), AppError);
    EXPECT_THROW(Transaction(conn()).commit(), AppError);
    EXPECT_THROW(outer.commit(), AppError);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_FALSE(conn().transactionFailed());
    EXPECT_EQ(conn().scalar("SELECT SUM(a) FROM t").toLongLong(), 1);
    atomically(conn(), [&] { conn().execute("INSERT INTO t VALUES (5)"); });
    EXPECT_EQ(conn().scalar("SELECT SUM(a) FROM t").toLongLong(), 1 + 5);
}

// A statement a caller keeps prepared for row-by-row work meets the same refusal as any other.
TEST_P(TransactionTest, AStatementKeptByTheCallerIsRefusedInAFailedTransaction)
{
    StatementCache kept;
    const QString insert = QStringLiteral("INSERT INTO t VALUES (?)");
    {
        Transaction outer(conn());
        conn().runPrepared(kept, insert, {1}).finish();
        conn().failTransaction();
        EXPECT_THROW(conn().runPrepared(kept, insert, {2}), AppError);
        EXPECT_EQ(conn().errors().size(), 1);
    }
    EXPECT_EQ(rows(), 0);
    conn().runPrepared(kept, insert, {3}).finish();
    EXPECT_THROW(conn().runPrepared(kept, insert, {3}), AppError); // duplicate key: the driver's error
    EXPECT_EQ(rows(), 1);
}

// The caller's own rollback ends a failed transaction, as its error path does.
TEST_P(TransactionTest, RollbackEndsATransactionFailedByAScopeJoinedWhole)
{
    {
        Transaction outer(conn());
        conn().execute("INSERT INTO t VALUES (1)");
        {
            Transaction inner(conn(), Join::Whole);
            conn().execute("INSERT INTO t VALUES (2)");
        } // not committed
        EXPECT_TRUE(conn().transactionFailed());
    }
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_FALSE(conn().transactionFailed());
    EXPECT_EQ(rows(), 0);
    conn().execute("INSERT INTO t VALUES (3)");
    EXPECT_EQ(rows(), 1);
}

QUENDLE_DB_TEST(TransactionTest);
