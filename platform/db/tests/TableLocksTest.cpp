// What a write transaction locks, read off its statements, and the one order it keeps: a table
// before any row of it, the program's tables in their order, table groups in transactions of their
// own.
#include "platform/db/TableLocks.h"

#include "platform/db/Connection.h"
#include "platform/db/RowsAsRead.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/db/testkit/LockOrderBreaks.h"

#include <gtest/gtest.h>
#include <optional>

using namespace quendle;
using namespace quendle::db;

namespace quendle::db {
// Lets gtest print TableHeld values as the table name, a colon and the held kind as a number when
// a case fails; it sits in the type's own namespace so that argument-dependent lookup finds it.
void PrintTo(const TableHeld& t, std::ostream* os)
{
    *os << t.table.toStdString() << ":" << int(t.held);
}
} // namespace quendle::db

namespace {

// locksOf reads a single statement and returns each table it locks, with its name in lower case
// and without quotes or schema. SHARE and SHARE ROW EXCLUSIVE modes, or a LOCK with no mode, count
// as WholeTable, while ROW EXCLUSIVE and ACCESS SHARE count as TableForRows. UPDATE and DELETE
// give WrittenRows, INSERT gives NewRows, and a SELECT with FOR UPDATE, FOR NO KEY UPDATE or FOR
// SHARE gives LockedRows for the tables in its FROM list. Statements that lock nothing give an
// empty list.
TEST(TableLocks, StatementsSayWhatTheyLock)
{
    struct Case {
        const char* sql;
        std::vector<TableHeld> locks;
    };
    // Several cases here must lock nothing. A FOR UPDATE inside a string literal, a line comment
    // or a block comment counts for nothing, and so does one inside a parenthesised subquery. The
    // tables of subqueries are left out too, and so are those after FROM in IS NOT DISTINCT FROM,
    // SUBSTRING and EXTRACT. Text like '--' inside quotes does not start a comment. A WITH counts
    // both its main statement and any statement inside it that writes or locks. INSERT ... SELECT
    // and UPDATE ... FROM lock only their target table.
    const Case cases[] = {
        {"LOCK TABLE USERS IN SHARE ROW EXCLUSIVE MODE", {{"users", Held::WholeTable}}},
        {"lock table public.Users in row exclusive mode", {{"users", Held::TableForRows}}},
        {"LOCK TABLE doc IN ACCESS SHARE MODE", {{"doc", Held::TableForRows}}},
        {"LOCK TABLE doc IN SHARE MODE NOWAIT", {{"doc", Held::WholeTable}}},
        {"LOCK a, ONLY b", {{"a", Held::WholeTable}, {"b", Held::WholeTable}}},
        {"UPDATE PATIENTS SET CaseLockedBy = ? WHERE PatientID = ?", {{"patients", Held::WrittenRows}}},
        {"DELETE FROM \"ABSTRACTS\" WHERE AbsRefID = ?", {{"abstracts", Held::WrittenRows}}},
        {"  insert into ICULOG (a) VALUES (?)", {{"iculog", Held::NewRows}}},
        {"SELECT PatientID FROM PATIENTS WHERE PatientID = ? FOR UPDATE", {{"patients", Held::LockedRows}}},
        {"SELECT a.Status1 FROM ABSTRACTS a JOIN MEDICALSUM m ON m.MedRefID = a.MedRefID WHERE a.AbsRefID = ? "
         "FOR UPDATE",
         {{"abstracts", Held::LockedRows}, {"medicalsum", Held::LockedRows}}},
        {"SELECT x FROM t1, t2 AS b WHERE b.y = t1.y FOR NO KEY UPDATE",
         {{"t1", Held::LockedRows}, {"t2", Held::LockedRows}}},
        {"SELECT x FROM t WHERE y IN (SELECT z FROM u) FOR SHARE", {{"t", Held::LockedRows}}},
        {"SELECT PatientID FROM PATIENTS WHERE PatientID = ?", {}},
        {"SELECT 'it is FOR UPDATE' FROM t", {}},
        {"SAVEPOINT quendle_sp_1", {}},
        {"COMMIT", {}},
        // Comments, before the statement and inside it.
        {"-- the holder\nUPDATE ABSTRACTS SET HeldFor = ? WHERE AbsRefID = ?", {{"abstracts", Held::WrittenRows}}},
        {"/* a /* nested */ note */ DELETE FROM doc WHERE code = ?", {{"doc", Held::WrittenRows}}},
        {"SELECT code FROM doc -- not FOR UPDATE\n WHERE code = ?", {}},
        {"SELECT code FROM doc /* FOR UPDATE */ WHERE code = ?", {}},
        {"SELECT code FROM doc WHERE name = '--' FOR UPDATE", {{"doc", Held::LockedRows}}},
        // WITH before the statement, and statements inside it.
        {"WITH x AS (SELECT 1) UPDATE doc SET name = ? WHERE code = ?", {{"doc", Held::WrittenRows}}},
        {"with recursive n(i) as (select 1 union all select i + 1 from n where i < 3) delete from doc where code = ?",
         {{"doc", Held::WrittenRows}}},
        {"WITH d AS NOT MATERIALIZED (DELETE FROM ADMINPASS RETURNING *) SELECT * FROM d",
         {{"adminpass", Held::WrittenRows}}},
        {"WITH w1 AS (INSERT INTO PATIENTS (PatientID, NameX) VALUES (?, ?)), w2 AS (INSERT INTO PATIENTS2 "
         "(PatientID) VALUES (?)) INSERT INTO PATIENTS3 (PatientID, Sex) VALUES (?, ?)",
         {{"patients", Held::NewRows}, {"patients2", Held::NewRows}, {"patients3", Held::NewRows}}},
        {"WITH c AS (SELECT PatientID FROM PATIENTS WHERE PatientID = ? FOR UPDATE) SELECT * FROM c",
         {{"patients", Held::LockedRows}}},
        // Words that read like a table's place, and are not.
        {"SELECT code FROM doc WHERE name IS NOT DISTINCT FROM ? AND code = ? FOR UPDATE", {{"doc", Held::LockedRows}}},
        {"SELECT SUBSTRING(name FROM 1 FOR 2) FROM doc WHERE EXTRACT(YEAR FROM stamp) = ?", {}},
        {"SELECT code FROM doc WHERE code IN (SELECT code FROM doc2 FOR UPDATE)", {}},
        {"INSERT INTO doc (code, name) VALUES (?, ?) ON CONFLICT (code) DO NOTHING", {{"doc", Held::NewRows}}},
        {"INSERT INTO doc (code, name) SELECT code, name FROM doc2 WHERE code = ?", {{"doc", Held::NewRows}}},
        {"UPDATE doc SET name = d.name FROM doc2 d WHERE d.code = doc.code", {{"doc", Held::WrittenRows}}},
    };
    // Each case gets its own trace, so a failure shows the SQL that gave the wrong locks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(locksOf(QString::fromLatin1(c.sql)), c.locks);
    }
}

// tablesRead lists the tables in a select's FROM list and its joins, in the order they appear, in
// lower case and without schema, quotes or aliases. A subquery in FROM gives no table, and tables
// read only by a subquery in WHERE or inside a comment are not listed.
TEST(TableLocks, ASelectNamesTheTablesItReads)
{
    struct Case {
        const char* select;
        QStringList tables;
    };
    const Case cases[] = {
        {"SELECT a FROM t WHERE b = ?", {"t"}},
        {"SELECT a FROM s.t x JOIN u ON u.k = x.k LEFT JOIN \"V\" v ON v.k = x.k", {"t", "u", "v"}},
        {"SELECT a FROM t, u AS y WHERE y.k = t.k", {"t", "u"}},
        {"SELECT a FROM t WHERE b IS NOT DISTINCT FROM ? AND c IS DISTINCT FROM ?", {"t"}},
        {"SELECT a FROM t WHERE b IS NOT DISTINCT FROM (SELECT c FROM u)", {"t"}},
        {"-- why\nSELECT a /* FROM u */ FROM t", {"t"}},
        {"SELECT a FROM ONLY t", {"t"}},
        {"SELECT EXTRACT(YEAR FROM b) FROM t", {"t"}},
        {"SELECT a FROM (SELECT a FROM t) q", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        EXPECT_EQ(tablesRead(QString::fromLatin1(c.select)), c.tables);
    }
}

// One step of a transaction's locking.
struct Step {
    enum Kind { Lock, Savepoint, BackToSavepoint } kind = Lock;
    QString table;
    // held matters only for a Lock step; the savepoint steps leave it and table empty.
    Held held = Held::NewRows;
};
Step lock(const char* table, Held held) { return {Step::Lock, table, held}; }
Step savepoint() { return {Step::Savepoint, {}, {}}; }
Step backToSavepoint() { return {Step::BackToSavepoint, {}, {}}; }

// inOrder is true when the case's steps must run without any order break being recorded.
struct Case {
    const char* what;
    std::vector<Step> steps;
    bool inOrder;
};

class TableLocksOrder : public ::testing::Test {
protected:
    // The lock order is cleared after each test so that one test's order does not apply in the
    // next.
    void TearDown() override { setTableLockOrder({}); }
    void check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Breaks pile up across cases, so they are cleared before each case is run.
            m_breaks.clear();
            // A fresh TransactionLocks for each case means each case starts with nothing held.
            TransactionLocks locks;
            for (const Step& s : c.steps) {
                if (s.kind == Step::Lock)
                    locks.note(m_connection, s.table, s.held);
                else if (s.kind == Step::Savepoint)
                    locks.savepoint("sp");
                else
                    locks.rollbackToSavepoint("sp");
            }
            // A case in order records no break; when a check fails, the message lists the breaks
            // that were seen.
            EXPECT_EQ(m_breaks.seen().isEmpty(), c.inOrder) << m_breaks.seen().join("; ").toStdString();
        }
    }

private:
    Connection m_connection; // never opened: it names the transaction only
    // Its seen() lists the order breaks recorded since the last clear().
    testkit::LockOrderBreaks m_breaks;
};

TEST_F(TableLocksOrder, ATableIsLockedBeforeAnyRowOfIt)
{
    // A locked read needs its table already taken, for rows or whole. A write or an insert takes
    // its own table, so either can come alone. Locking a table whole after any row of it, or after
    // taking it for rows, is a break, but rows of another table do not count. Going back to a
    // savepoint forgets rows taken after it, not rows taken before it.
    check({
        {"a locking read after its table, for rows", {lock("t", Held::TableForRows), lock("t", Held::LockedRows)}, true},
        {"a locking read and a write after the table whole",
         {lock("t", Held::WholeTable), lock("t", Held::LockedRows), lock("t", Held::WrittenRows)},
         true},
        {"a write alone takes its table with its rows", {lock("t", Held::WrittenRows), lock("t", Held::NewRows)}, true},
        {"a locking read with no lock on its table", {lock("t", Held::LockedRows)}, false},
        {"the table whole after a locking read of it",
         {lock("t", Held::TableForRows), lock("t", Held::LockedRows), lock("t", Held::WholeTable)},
         false},
        {"the table whole after a write of it", {lock("t", Held::WrittenRows), lock("t", Held::WholeTable)}, false},
        {"the table whole after an insert into it", {lock("t", Held::NewRows), lock("t", Held::WholeTable)}, false},
        {"another table whole after rows of this one",
         {lock("t", Held::WrittenRows), lock("u", Held::WholeTable)},
         true},
        {"the table whole after rows a savepoint let go of",
         {savepoint(), lock("t", Held::WrittenRows), backToSavepoint(), lock("t", Held::WholeTable)},
         true},
        {"the table whole after rows taken before the savepoint",
         {lock("t", Held::WrittenRows), savepoint(), backToSavepoint(), lock("t", Held::WholeTable)},
         false},
    });
}

TEST_F(TableLocksOrder, TheProgramsTablesKeepTheirOrder)
{
    // Tables get their places in the order: case 1, row 2, counter 3, group kLockedAlone, and
    // every other table 0, which means no place.
    setTableLockOrder([](const QString& table) {
        if (table == "case")
            return 1;
        if (table == "row")
            return 2;
        if (table == "counter")
            return 3;
        return table == "group" ? kLockedAlone : 0;
    });
    // locked(t) is a locking read as readLocked performs it: the table for rows, then its rows.
    const auto locked = [](const char* table) { return std::vector<Step>{lock(table, Held::TableForRows), lock(table, Held::LockedRows)}; };
    // Joins the parts given into one list of steps, keeping their order.
    const auto steps = [](std::initializer_list<std::vector<Step>> parts) {
        std::vector<Step> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Places must not go backwards: a row before its case, or counters before a case, is a break.
    // A case already held may be read locked again after the counters, and rows may still be
    // written or inserted after them. Tables with place 0 come in any order. A kLockedAlone table
    // may follow nothing but inserts, and no write may come after it.
    check({
        {"a case, its rows, the counters",
         steps({locked("case"), {lock("row", Held::WrittenRows)}, locked("counter")}),
         true},
        {"a row before its case", steps({locked("row"), locked("case")}), false},
        {"the counters before a case", steps({locked("counter"), locked("case")}), false},
        {"the case taken first, read locked again after the counters",
         steps({locked("case"), locked("counter"), locked("case")}), true},
        {"rows written after the counters: the held case's, or new ones",
         steps({locked("case"), locked("counter"), {lock("row", Held::WrittenRows), lock("case", Held::NewRows)}}),
         true},
        {"tables without a place anywhere",
         {lock("log", Held::WrittenRows), lock("case", Held::WrittenRows), lock("log", Held::NewRows)},
         true},
        {"table groups alone", steps({{lock("group", Held::NewRows)}, locked("group"), {lock("group", Held::WrittenRows)}}), true},
        {"table groups beside new rows", steps({{lock("log", Held::NewRows)}, locked("group")}), true},
        {"table groups inside another write", steps({{lock("log", Held::WrittenRows)}, locked("group")}), false},
        {"a write after table groups", steps({locked("group"), {lock("log", Held::WrittenRows)}}), false},
    });
}

// What the program's statements lock is what the connection notes, on both engines.
class TableLocksDb : public testkit::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Each test starts with one row, A1, in doc.
        conn().execute("CREATE TABLE doc (code VARCHAR(10) PRIMARY KEY, name VARCHAR(20))");
        conn().execute("INSERT INTO doc VALUES ('A1', 'ADAMS')");
    }
    // The mode the transaction of the test's connection holds the table in, as the server says.
    QString modeHeld(const QString& table)
    {
        // Reads this backend's relation locks on the table from pg_locks, with the name cast to
        // regclass; the ORDER BY makes the result the same each run if more than one mode is held.
        // It works only on PostgreSQL, so each caller checks the engine first.
        return conn()
            .scalar("SELECT mode FROM pg_locks WHERE pid = pg_backend_pid() AND locktype = 'relation' AND "
                    "relation = ?::regclass ORDER BY mode",
                    {table})
            .toString();
    }
    // Collects the order breaks seen while a test's statements run on the connection.
    testkit::LockOrderBreaks breaks;
};

TEST_P(TableLocksDb, AWriteTakesItsTablesBeforeTheirRows)
{
    const QString row = "SELECT code, name FROM doc WHERE code = ?";
    {
        // A locking read takes its table first, for rows, as a later write of them needs it.
        Transaction tx(conn());
        // readLocked takes doc for rows before it locks the row, which on PostgreSQL shows as
        // RowExclusiveLock; the update that follows is then in order.
        EXPECT_EQ(readLocked(conn(), row, {"A1"}).size(), 1u);
        if (engine() == Engine::PostgreSQL) {
            EXPECT_EQ(modeHeld("doc"), "RowExclusiveLock");
        }
        conn().execute("UPDATE doc SET name = 'ABBOT' WHERE code = 'A1'");
        tx.commit();
    }
    EXPECT_TRUE(breaks.seen().isEmpty()) << breaks.seen().join("; ").toStdString();
    {
        // The table whole, then its rows: in order.
        Transaction tx(conn());
        // On PostgreSQL, locking the table whole shows as ShareRowExclusiveLock, and the locked
        // read and the delete after it are in order.
        lockTable(conn(), "doc");
        if (engine() == Engine::PostgreSQL) {
            EXPECT_EQ(modeHeld("doc"), "ShareRowExclusiveLock");
        }
        readLocked(conn(), row, {"A1"});
        // The delete matches no row but still counts as a write of doc's rows.
        conn().execute("DELETE FROM doc WHERE code = 'Z9'");
        tx.commit();
    }
    EXPECT_TRUE(breaks.seen().isEmpty()) << breaks.seen().join("; ").toStdString();
    {
        // The table whole after a row of it: a write that could wait in a circle.
        Transaction tx(conn());
        // Rows of doc are locked before the table is locked whole, so exactly one break is
        // recorded; the transaction is rolled back, as it was only there to take the locks.
        readLocked(conn(), row, {"A1"});
        lockTable(conn(), "doc");
        tx.rollback();
    }
    EXPECT_EQ(breaks.seen(), QStringList{"the table doc locked whole after rows of it"});
    if (engine() == Engine::PostgreSQL) {
        // A locking read of the program's own, past readLocked, is seen all the same.
        breaks.clear();
        Transaction tx(conn());
        // A raw statement with FOR UPDATE and no table lock before it is still read for its locks,
        // and it is recorded as rows locked before the table.
        conn().exec("SELECT code FROM doc WHERE code = 'A1' FOR UPDATE");
        tx.rollback();
        EXPECT_EQ(breaks.seen(), QStringList{"rows of doc locked before the table"});
    }
    // Outside a transaction nothing is locked, and a new transaction starts afresh.
    breaks.clear();
    // This update runs outside any transaction, so it holds nothing that could put the later
    // lockTable out of order.
    conn().execute("UPDATE doc SET name = 'ADAMS' WHERE code = 'A1'");
    atomically(conn(), [&] { lockTable(conn(), "doc"); });
    EXPECT_TRUE(breaks.seen().isEmpty()) << breaks.seen().join("; ").toStdString();
}

// Every statement the connection sends is read for what it locks, however it begins: a write after
// a comment or a WITH, and the rows a multi-table insert adds, come before a lock of their table
// whole; a FOR UPDATE in a comment locks nothing; a locking read that compares with IS NOT DISTINCT
// FROM takes its one table first.
TEST_P(TableLocksDb, EveryStatementIsReadForWhatItLocks)
{
    // doc2 is the target of the main INSERT in the last write case; the insert into doc is the one
    // inside the WITH.
    conn().execute("CREATE TABLE doc2 (code VARCHAR(10) PRIMARY KEY)");
    // Every write case must give exactly this one break, because each takes rows of doc before
    // lockTable takes the table whole.
    const QString brokenOrder = "the table doc locked whole after rows of it";
    struct Case {
        const char* what;
        QString sql;
        QVariantList params;
        bool postgresOnly;
    };
    const std::vector<Case> writes{
        {"after a line comment", "-- the name\nUPDATE doc SET name = ? WHERE code = ?", {"ABBOT", "A1"}, false},
        {"after a block comment", "/* the name */ UPDATE doc SET name = ? WHERE code = ?", {"ABBOT", "A1"}, false},
        {"after WITH", "WITH x AS (SELECT 1) UPDATE doc SET name = ? WHERE code = ?", {"ABBOT", "A1"}, false},
        {"a delete after WITH", "WITH x AS (SELECT 1) DELETE FROM doc WHERE code = ?", {"Z9"}, false},
        {"an insert inside WITH", "WITH w1 AS (INSERT INTO doc (code, name) VALUES (?, ?)) INSERT INTO doc2 (code) VALUES (?)",
         {"B2", "BAKER", "B2"}, true},
    };
    for (const Case& c : writes) {
        // A statement that writes inside a WITH runs on PostgreSQL only, so that case is skipped
        // on SQLite.
        if (c.postgresOnly && engine() != Engine::PostgreSQL)
            continue;
        SCOPED_TRACE(c.what);
        breaks.clear();
        Transaction tx(conn());
        conn().execute(c.sql, c.params);
        lockTable(conn(), "doc");
        tx.rollback();
        EXPECT_EQ(breaks.seen(), QStringList{brokenOrder});
    }
    breaks.clear();
    {
        Transaction tx(conn());
        // The FOR UPDATE sits in a comment, so this select locks nothing and the whole-table lock
        // after it is in order.
        conn().exec("SELECT code FROM doc WHERE code = 'A1' -- FOR UPDATE would lock\n");
        lockTable(conn(), "doc");
        // After the whole-table lock, the locked read with a null-safe comparison must find doc as
        // its one table and take no lock out of order.
        EXPECT_EQ(readLocked(conn(), "SELECT code FROM doc WHERE " + conn().dialect().nullSafeEquals("name", "?"),
                             {"ADAMS"})
                      .size(),
                  1u);
        tx.commit();
    }
    EXPECT_TRUE(breaks.seen().isEmpty()) << breaks.seen().join("; ").toStdString();
    {
        Transaction tx(conn());
        // On its own, the same read must take doc for rows first, which on PostgreSQL shows as
        // RowExclusiveLock.
        EXPECT_EQ(readLocked(conn(), "SELECT code FROM doc WHERE " + conn().dialect().nullSafeEquals("name", "?"),
                             {"ADAMS"})
                      .size(),
                  1u);
        if (engine() == Engine::PostgreSQL) {
            EXPECT_EQ(modeHeld("doc"), "RowExclusiveLock");
        }
        tx.commit();
    }
    EXPECT_TRUE(breaks.seen().isEmpty()) << breaks.seen().join("; ").toStdString();
}

// Registers the fixture's TEST_P cases so they run for each engine.
QUENDLE_DB_TEST(TableLocksDb);

} // namespace
