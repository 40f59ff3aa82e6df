/*
 * Tests RowsAsRead, which keeps the rows a select returned. Later, writeOver checks the rows again
 * and runs the caller's write only when they are still as read. The result is AsRead when the
 * write ran, Changed when a value changed or the set gained a row, and Gone when the row was
 * deleted. A second connection stands in for another program that writes between the read and the
 * write. The tests cover which changes count, what happens to transactions when a write fails,
 * and, on PostgreSQL, what stays locked until the write's transaction ends.
 */
#include "platform/db/Connection.h"
#include "platform/db/RowsAsRead.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "platform/error/AppError.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::db;
using quendle::db::testkit::DbTest;

// Each test starts with rows A1 and B2 in doc and opens a second connection that writes on its
// own, outside conn()'s transactions.
class RowsAsReadTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().execute("CREATE TABLE doc (code VARCHAR(8) PRIMARY KEY, name VARCHAR(40), city VARCHAR(40))");
        conn().execute("INSERT INTO doc VALUES ('A1', 'ADAMS', 'YORK'), ('B2', 'BROWN', NULL)");
        // The other connection is opened from the same connection string, so what it writes is
        // committed by another session before conn() checks the rows again.
        other = testkit::connectAsAnotherProgram(db().connectionString());
    }
    RowsAsRead readDoc(const QString& code)
    {
        // All three columns are read, so a change to any of them, such as city, makes the row
        // differ from what was read.
        return RowsAsRead::read(conn(), "SELECT code, name, city FROM doc WHERE code = ?", {code});
    }
    QString name(const QString& code) { return conn().scalar("SELECT name FROM doc WHERE code = ?", {code}).toString(); }
    void rename(const QString& code)
    {
        // The write under test: it sets A1's name to 'MINE', so name() afterwards shows whether it
        // ran.
        conn().execute("UPDATE doc SET name = 'MINE' WHERE code = ?", {code});
    }
    std::shared_ptr<Connection> other;
};

TEST_P(RowsAsReadTest, WritesOnlyOverTheRowAsTheFormReadIt)
{
    struct Case {
        const char* what;
        const char* otherSql; // another user's write after the form read the row
        RowsAsRead::Now expected;
        const char* nameAfter;
    };
    // Rows are compared by value: writing the same city again leaves A1 as read, and a change to
    // B2 does not matter because only A1 was read. After a delete, name("A1") finds no row and
    // gives "".
    const Case cases[] = {
        {"nobody acting", nullptr, RowsAsRead::Now::AsRead, "MINE"},
        {"a value changed", "UPDATE doc SET city = 'LEEDS' WHERE code = 'A1'", RowsAsRead::Now::Changed, "ADAMS"},
        {"a value emptied", "UPDATE doc SET city = NULL WHERE code = 'A1'", RowsAsRead::Now::Changed, "ADAMS"},
        {"the same value written again", "UPDATE doc SET city = 'YORK' WHERE code = 'A1'", RowsAsRead::Now::AsRead,
         "MINE"},
        {"another row changed", "UPDATE doc SET name = 'BLACK' WHERE code = 'B2'", RowsAsRead::Now::AsRead, "MINE"},
        {"the row deleted", "DELETE FROM doc WHERE code = 'A1'", RowsAsRead::Now::Gone, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is reset for each case because the case before may have renamed, changed or
        // deleted A1.
        conn().execute("DELETE FROM doc");
        conn().execute("INSERT INTO doc VALUES ('A1', 'ADAMS', 'YORK'), ('B2', 'BROWN', NULL)");
        const RowsAsRead asRead = readDoc("A1");
        ASSERT_EQ(asRead.rows().size(), 1u);
        if (c.otherSql)
            other->execute(c.otherSql);
        bool wrote = false;
        // The write runs only when the result is AsRead, which wrote confirms. writeOver ends the
        // transaction it opened, so conn() is no longer in one afterwards.
        EXPECT_EQ(asRead.writeOver(conn(), [&] {
            rename("A1");
            wrote = true;
        }),
                  c.expected);
        EXPECT_EQ(wrote, c.expected == RowsAsRead::Now::AsRead);
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_EQ(name("A1"), QString::fromLatin1(c.nameAfter));
    }
}

TEST_P(RowsAsReadTest, ASetOfRowsIsChangedByARowAddedOrRemoved)
{
    const QString select = "SELECT code, name FROM doc WHERE code >= ? ORDER BY code";
    // The set holds every row from "A" upward, so the row C3 that the other connection adds
    // matches the select and makes the set Changed; the FAIL in the callback shows the write never
    // ran.
    const RowsAsRead set = RowsAsRead::read(conn(), select, {"A"});
    other->execute("INSERT INTO doc VALUES ('C3', 'CLARK', NULL)");
    EXPECT_EQ(set.writeOver(conn(), [] { FAIL() << "written over another user's new row"; }), RowsAsRead::Now::Changed);

    // A read that found nothing is still checked: it stays AsRead while nothing matches and
    // becomes Changed once X9 matches.
    const RowsAsRead none = RowsAsRead::read(conn(), select, {"X"});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.writeOver(conn(), [] {}), RowsAsRead::Now::AsRead);
    other->execute("INSERT INTO doc VALUES ('X9', 'XAVIER', NULL)");
    EXPECT_EQ(none.writeOver(conn(), [] {}), RowsAsRead::Now::Changed);
}

// A write that fails undoes itself and passes the failure on; one joined to a caller's transaction
// undoes only its own part.
TEST_P(RowsAsReadTest, AFailedWriteUndoesItsOwnPartOnly)
{
    const RowsAsRead asRead = readDoc("A1");
    // The outer transaction belongs to the test, and writeOver joins it rather than ending it, so
    // conn() is still in a transaction after the throw.
    Transaction outer(conn());
    conn().execute("UPDATE doc SET city = 'HULL' WHERE code = 'B2'");
    EXPECT_THROW(asRead.writeOver(conn(), [&] {
        rename("A1");
        throw AppError(5, "test", "the write failed");
    }),
                 AppError);
    EXPECT_TRUE(conn().inTransaction());
    outer.commit();
    // After the commit, only the rename inside the failed write is undone; B2's city, written
    // earlier in the same outer transaction, is kept as HULL.
    EXPECT_EQ(name("A1"), "ADAMS");
    EXPECT_EQ(conn().scalar("SELECT city FROM doc WHERE code = 'B2'").toString(), "HULL");
}

// Until the writing transaction ends, another workstation cannot change the rows it checked, nor add
// a row beside an insert's check.
TEST_P(RowsAsReadTest, TheCheckedRowsAndTheInsertedTableStayLockedUntilTheWriteEnds)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite's write transaction holds the whole database";
    // With the lock timeout, a blocked statement on the other connection fails after 300 ms as a
    // busy error instead of waiting for the commit.
    other->execute("SET lock_timeout = '300ms'");
    const RowsAsRead asRead = readDoc("A1");
    {
        Transaction tx(conn());
        // Rechecking inside the transaction locks A1 until commit, so the other connection's
        // update of A1 fails as busy while its update of B2 goes through.
        ASSERT_EQ(asRead.recheck(conn()), RowsAsRead::Now::AsRead);
        try {
            other->execute("UPDATE doc SET city = 'LEEDS' WHERE code = 'A1'");
            ADD_FAILURE() << "another connection changed a row checked for a write";
        } catch (const AppError& e) {
            EXPECT_TRUE(isDatabaseBusy(e)) << e.description().toStdString();
        }
        other->execute("UPDATE doc SET city = 'LEEDS' WHERE code = 'B2'"); // a row not checked
        tx.commit();
    }
    {
        Transaction tx(conn());
        lockTable(conn(), "doc");
        try {
            other->execute("INSERT INTO doc VALUES ('Z1', 'ZED', NULL)");
            ADD_FAILURE() << "another connection inserted beside an insert's check";
        } catch (const AppError& e) {
            EXPECT_TRUE(isDatabaseBusy(e)) << e.description().toStdString();
        }
        EXPECT_EQ(other->scalar("SELECT name FROM doc WHERE code = 'A1'").toString(), "ADAMS"); // readers go on
        tx.commit();
    }
    // Once the lock is released the insert succeeds, leaving A1, B2 and Z1.
    other->execute("INSERT INTO doc VALUES ('Z1', 'ZED', NULL)");
    EXPECT_EQ(conn().count("SELECT code FROM doc"), 3);
}

// Registers the fixture's TEST_P cases so they run for each engine.
QUENDLE_DB_TEST(RowsAsReadTest);
