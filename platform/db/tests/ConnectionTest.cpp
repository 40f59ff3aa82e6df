/*
 * Tests connection-string parsing and credential removal, the check for plain identifiers, and
 * opening SQLite files through Jet or SQLite strings, with no database fixture. The ConnectionDb
 * tests take conn(), db() and engine() from DbTest and are registered with QUENDLE_DB_TEST. They
 * cover mode, identifier case, transactions, the error list, bound values and server-side writes,
 * NUL refusal, re-run statements, held results, closed connections and PostgreSQL lock-wait
 * deadlines. Expectations that differ by engine are chosen by engine().
 */
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Identifier.h"
#include "platform/db/NulText.h"
#include "platform/db/ServerWrite.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/error/AppError.h"
#include "testsupport/ExpectAppError.h"

#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace quendle;
using namespace quendle::db;
using quendle::db::testkit::DbTest;
using quendle::testsupport::caughtAppError;

TEST(ConnectionString, KeysAreCaseInsensitiveAndValuesVerbatim)
{
    // Key case is ignored and spaces around values are trimmed (" SERVER=/tmp/x " gives "/tmp/x").
    // The password's comma and backslash are kept as written.
    ConnectionString cs("driver=PostgreSQL; SERVER=/tmp/x ;Port=5432;Database=Cases;User=reg;Password=a,b\\c");
    EXPECT_EQ(cs.value({"Driver"}), "PostgreSQL");
    EXPECT_EQ(cs.value({"Server"}), "/tmp/x");
    EXPECT_EQ(cs.value({"Password"}), "a,b\\c");
    // value() takes a list of keys. Here Host is absent, so the Database value comes back.
    EXPECT_EQ(cs.value({"Host", "Database"}), "Cases");
    EXPECT_TRUE(cs.value({"Missing"}).isEmpty());
}

TEST(ConnectionString, CredentialsAreHiddenOrDroppedUnderEveryKeyForm)
{
    using C = ConnectionString::Credentials;
    struct Case {
        const char* text;
        C what;
        const char* expected;
    };
    // Hide keeps each key with its spacing and puts **** in place of the value: "a; Password = s
    // ;b" becomes "a; Password =****;b", and empty parts survive. DropPassword and DropAll remove
    // whole parts, empty ones included, and DropAll also removes every user key form.
    const Case cases[] = {
        {"Driver=PostgreSQL;User=a;Password=secret;Port=1", C::Hide, "Driver=PostgreSQL;User=a;Password=****;Port=1"},
        {"Driver=PostgreSQL;pwd=secret", C::Hide, "Driver=PostgreSQL;pwd=****"},
        {"x;PASSWORD=topsecret;;y", C::Hide, "x;PASSWORD=****;;y"},
        {"Provider=x;Jet OLEDB:Database Password=s", C::Hide, "Provider=x;Jet OLEDB:Database Password=****"},
        {"a; Password = s ;b", C::Hide, "a; Password =****;b"},
        {"Server=h;User=u;Password=s;Database=d", C::DropPassword, "Server=h;User=u;Database=d"},
        {"Server=h;;PWD=s;jet oledb:database password=t;UID=u", C::DropPassword, "Server=h;UID=u"},
        {"Server=h;User=u;UID=v;User ID=w;username=x;Password=s;PWD=t;Database=d", C::DropAll, "Server=h;Database=d"},
        {"Database=d; user = u ", C::DropAll, "Database=d"},
        {"", C::DropAll, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConnectionString::withoutCredentials(c.text, c.what), c.expected) << c.text;
}

TEST(Identifier, OnlyPlainNamesPass)
{
    // Only letters, digits and underscores pass, a leading underscore included. A non-ASCII
    // letter, a space, a dot, a quote or a semicolon fails, and so does the empty string.
    for (const char* ok : {"PATIENTS", "Patients_2", "project12", "_x"})
        EXPECT_TRUE(isPlainIdentifier(ok)) << ok;
    for (const char* bad : {"", "a b", "x;drop", "t.c", "name'", "\"q\"", "ä"})
        EXPECT_FALSE(isPlainIdentifier(QString::fromUtf8(bad))) << bad;
    // checkedIdentifier throws an AppError for a name that is not plain.
    EXPECT_THROW(checkedIdentifier("x--"), AppError);
}

TEST(Connection, JetAndSqliteStringsOpenSqliteFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("reg.sqlite");
    Connection c;
    // A Jet provider string with a Data Source is opened as a SQLite file in "File Server" mode.
    c.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path, {.createIfMissing = true});
    EXPECT_EQ(c.engine(), Engine::SQLite);
    EXPECT_EQ(c.mode(), "File Server");
    c.execute("CREATE TABLE t (a INTEGER)");
    c.close();
    Connection d;
    d.open("Driver=SQLite;Database=" + path);
    EXPECT_TRUE(d.tableExists("T"));
    // A fresh open of the file reports WAL journaling and foreign keys off.
    EXPECT_EQ(d.scalar("PRAGMA journal_mode").toString().toLower(), "wal");
    EXPECT_EQ(d.scalar("PRAGMA foreign_keys").toInt(), 0);
}

TEST(Connection, MissingFileOrUnknownProviderFailsWithoutOpening)
{
    QTemporaryDir dir;
    Connection c;
    // Without createIfMissing, the missing file is neither opened nor created, and exactly one
    // error is recorded.
    EXPECT_THROW(c.open("Driver=SQLite;Database=" + dir.filePath("none.sqlite")), AppError);
    EXPECT_FALSE(c.isOpen());
    EXPECT_FALSE(QFile::exists(dir.filePath("none.sqlite")));
    ASSERT_EQ(c.errors().size(), 1);
    EXPECT_THROW(c.open("Provider=Other;Data Source=x"), AppError);
}

TEST(Connection, FailedPostgresOpenNeverShowsThePassword)
{
    Connection c;
    {
        const AppError e = caughtAppError([&] {
            // The socket folder does not exist and the port is 1, so the open fails. Neither the
            // error text nor the redacted string may contain the password.
            c.open("Driver=PostgreSQL;Server=/nonexistent-socket-folder;Port=1;Database=x;User=u;Password=hunter2");
        });
        EXPECT_FALSE(e.description().contains("hunter2"));
    }
    EXPECT_FALSE(c.redactedConnectionString().contains("hunter2"));
}

class ConnectionDb : public DbTest {};

TEST_P(ConnectionDb, ModeFollowsTheEngine)
{
    EXPECT_EQ(conn().mode(), engine() == Engine::SQLite ? "File Server" : "Client Server");
}

TEST_P(ConnectionDb, IdentifiersAreCaseInsensitive)
{
    conn().createTable("Patients_2", "PatientID INTEGER, NameX VARCHAR(40)");
    // "x;y" is not a plain identifier, so createTable throws before running anything.
    EXPECT_THROW(conn().createTable("x;y", "a INTEGER"), AppError);
    conn().execute("INSERT INTO PATIENTS_2 (patientid, NAMEX) VALUES (?, ?)", {7, "A,B,C"});
    EXPECT_EQ(conn().scalar("SELECT namex FROM patients_2 WHERE PATIENTID = ?", {7}).toString(), "A,B,C");
    EXPECT_TRUE(conn().tableExists("patients_2"));
    EXPECT_TRUE(conn().tableExists("PATIENTS_2"));
    EXPECT_FALSE(conn().tableExists("PATIENTS"));
    QStringList cols = conn().columns("PATIENTS_2");
    ASSERT_EQ(cols.size(), 2);
    // Columns come back in declared order, but their case may differ by engine, so they are
    // compared upper-cased.
    EXPECT_EQ(cols[0].toUpper(), "PATIENTID");
    conn().dropTable("PATIENTS_2");
    EXPECT_FALSE(conn().tableExists("Patients_2"));
}

TEST_P(ConnectionDb, TransactionsCommitAndRollBack)
{
    conn().execute("CREATE TABLE c (n INTEGER)");
    conn().execute("INSERT INTO c VALUES (1)");
    conn().beginTrans();
    EXPECT_TRUE(conn().inTransaction());
    conn().execute("UPDATE c SET n = 2");
    conn().rollbackTrans();
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(conn().scalar("SELECT n FROM c").toInt(), 1);
    conn().beginTrans();
    // A second beginTrans inside an open transaction is refused, and so is a commit with no
    // transaction open.
    EXPECT_THROW(conn().beginTrans(), AppError);
    conn().execute("UPDATE c SET n = 3");
    conn().commitTrans();
    EXPECT_EQ(conn().scalar("SELECT n FROM c").toInt(), 3);
    EXPECT_THROW(conn().commitTrans(), AppError);
}

TEST_P(ConnectionDb, FailuresFillTheErrorList)
{
    EXPECT_THROW(conn().execute("SELECT * FROM no_such_table"), AppError);
    ASSERT_EQ(conn().errors().size(), 1);
    const DriverError& e = conn().errors().first();
    EXPECT_FALSE(e.description.isEmpty());
    // The source names the engine. PostgreSQL is checked by its SQLSTATE and SQLite by its native
    // number.
    EXPECT_EQ(e.source, engine() == Engine::SQLite ? "SQLite" : "PostgreSQL");
    if (engine() == Engine::PostgreSQL)
        EXPECT_EQ(e.sqlState, "42P01");
    else
        EXPECT_EQ(e.nativeError, 1);
    conn().clearErrors();
    EXPECT_TRUE(conn().errors().isEmpty());
}

TEST_P(ConnectionDb, ValuesAreBoundNotSpliced)
{
    conn().execute("CREATE TABLE u (userid VARCHAR(3), name VARCHAR(40))");
    // The text carries a quote, a statement separator and a comment marker. Bound as a value, it
    // is stored verbatim and table u still exists.
    const QString hostile = "x'); DROP TABLE u; --";
    conn().execute("INSERT INTO u VALUES (?, ?)", {"AB", hostile});
    EXPECT_EQ(conn().scalar("SELECT name FROM u WHERE userid = ?", {"AB"}).toString(), hostile);
    EXPECT_EQ(conn().count("SELECT * FROM u WHERE name = ?", {hostile}), 1);
}

// A row written with its values apart from the text reads back as written on both engines, each
// kind of value, quotes and markers inside the text's own literals included; the server's refusal
// is reported with its SQLSTATE, and the transaction around it fails as any failed statement does.
TEST_P(ConnectionDb, RowWritesKeepEveryKindOfValueAndReportRefusals)
{
    conn().execute("CREATE TABLE w (id INTEGER PRIMARY KEY, t VARCHAR(40), e VARCHAR(10), n BIGINT, d DOUBLE PRECISION, "
                   "b BOOLEAN, k VARCHAR(10))");
    const QString text = "it's \\ \"a?\" ü";
    // The literal 'x?''y' holds a question mark and a doubled quote that must not count as a
    // placeholder. Six values fill the six real markers, and the stored text reads back as "x?'y".
    EXPECT_EQ(conn().execute("INSERT INTO w (id, t, e, n, d, b, k) VALUES (?, ?, ?, ?, ?, ?, 'x?''y')",
                             {1, text, QString(""), qlonglong(-4000000000LL), 0.1, true}),
              1);
    // A null QString, an invalid QVariant and a typed null int are all stored as NULL, which the
    // IS NULL count confirms. 1e300 tests the far end of the double range.
    EXPECT_EQ(conn().execute("INSERT INTO w (id, t, e, n, d, b) VALUES (?, ?, ?, ?, ?, ?)",
                             {2, QVariant(QString()), QVariant(), QVariant(QMetaType::fromType<int>()), 1e300, false}),
              1);
    EXPECT_EQ(conn().execute("UPDATE w SET e = ? WHERE id = ? AND t = ?", {"upd", 1, text}), 1);
    // No row has id 99, so the count is 0 rather than an error.
    EXPECT_EQ(conn().execute("UPDATE w SET e = ? WHERE id = ?", {"none", 99}), 0);
    EXPECT_EQ(conn().scalar("SELECT t FROM w WHERE id = 1").toString(), text);
    EXPECT_EQ(conn().scalar("SELECT e FROM w WHERE id = 1").toString(), "upd");
    EXPECT_EQ(conn().scalar("SELECT n FROM w WHERE id = 1").toLongLong(), -4000000000LL);
    EXPECT_EQ(conn().scalar("SELECT d FROM w WHERE id = 1").toDouble(), 0.1);
    EXPECT_EQ(conn().scalar("SELECT k FROM w WHERE id = 1").toString(), "x?'y");
    EXPECT_EQ(conn().count("SELECT * FROM w WHERE id = 1 AND b = ?", {true}), 1);
    EXPECT_EQ(conn().count("SELECT * FROM w WHERE id = 2 AND t IS NULL AND e IS NULL AND n IS NULL"), 1);
    EXPECT_EQ(conn().scalar("SELECT d FROM w WHERE id = 2").toDouble(), 1e300);
    // 3.0 written to the BIGINT column reads back as 3.
    EXPECT_EQ(conn().execute("UPDATE w SET n = ? WHERE id = ?", {3.0, 2}), 1);
    EXPECT_EQ(conn().scalar("SELECT n FROM w WHERE id = 2").toLongLong(), 3);
    // On the server a write takes the road of its own, after the driver's reads and writes as well
    // (their results collected); elsewhere it is left to the driver.
    const ServerWrite expected = engine() == Engine::PostgreSQL ? ServerWrite::Done : ServerWrite::NotHere;
    // Each step runs a read or write through the driver before writeWithValues. writeWithValues
    // must return Done on PostgreSQL with rows set to 1, or NotHere on SQLite, where rows is left
    // unchecked.
    const std::vector<std::function<void()>> before = {
        [&] { conn().scalar("SELECT id FROM w WHERE id > ? ORDER BY id", {0}); },
        [&] { conn().readRows("SELECT id FROM w WHERE id > ?", {0}, [](const QSqlQuery&) {}); },
        [&] { conn().execute("UPDATE w SET d = ? WHERE id = ?", {2.5, 2}); }, // a fraction: the driver's
    };
    ServerStatements statements;
    for (const auto& run : before) {
        run();
        int rows = -1;
        QSqlError error;
        EXPECT_EQ(writeWithValues(conn().database(), statements, "UPDATE w SET k = ? WHERE id = ?", {"own", 2}, rows,
                                  error),
                  expected);
        if (engine() == Engine::PostgreSQL) {
            EXPECT_EQ(rows, 1);
        }
    }

    // Releases what this ServerStatements object prepared before the loop below fills the
    // connection's own set.
    statements.release(conn().database());
    // More texts than the server keeps prepared for one connection: the least used lately make
    // room, and a text that comes back is prepared again.
    for (int i = 0; i < int(ServerStatements::kLimit) + 20; ++i)
        conn().execute(QString("UPDATE w SET k = ? WHERE id = ? AND %1 = %1").arg(i), {QString::number(i), 2});
    EXPECT_EQ(conn().execute("UPDATE w SET k = ? WHERE id = ? AND 0 = 0", {"back", 2}), 1);
    EXPECT_EQ(conn().scalar("SELECT k FROM w WHERE id = 2").toString(), "back");
    if (engine() == Engine::PostgreSQL) {
        // On the server, the statements named quendle% never exceed kLimit.
        EXPECT_LE(conn().count("SELECT name FROM pg_prepared_statements WHERE name LIKE 'quendle%'"),
                  qint64(ServerStatements::kLimit));
    }

    Transaction tx(conn());
    // id 1 already exists as the primary key, so the insert is refused as a duplicate. On
    // PostgreSQL it carries SQLSTATE 23505.
    EXPECT_THROW(conn().execute("INSERT INTO w (id, t) VALUES (?, ?)", {1, "again"}), AppError);
    ASSERT_EQ(conn().errors().size(), 1);
    EXPECT_FALSE(conn().errors().first().description.isEmpty());
    if (engine() == Engine::PostgreSQL) {
        EXPECT_EQ(conn().errors().first().sqlState, "23505");
    }
    tx.rollback();
    // The rollback leaves exactly the two rows written earlier.
    EXPECT_EQ(conn().count("SELECT * FROM w"), 2);

    // A refused statement new to the connection, alone and inside a transaction: its own error is
    // reported, and the session plans as before afterwards.
    EXPECT_THROW(conn().execute("INSERT INTO nowhere (id) VALUES (?)", {1}), AppError);
    // SQLite has no SQLSTATE, so the error's sqlState is empty there.
    EXPECT_EQ(conn().errors().first().sqlState, engine() == Engine::PostgreSQL ? "42P01" : "");
    {
        Transaction again(conn());
        EXPECT_THROW(conn().execute("INSERT INTO nowhere (id, t) VALUES (?, ?)", {1, "x"}), AppError);
        again.rollback();
    }
    // After the refusals outside and inside a transaction, the connection writes normally.
    EXPECT_EQ(conn().execute("INSERT INTO w (id, t) VALUES (?, ?)", {3, "after"}), 1);
    if (engine() == Engine::PostgreSQL) {
        // The session setting is still in effect after the failed statements.
        EXPECT_EQ(conn().scalar("SHOW plan_cache_mode").toString(), "force_custom_plan");
    }
}

// PostgreSQL cannot take text holding NUL (its driver's statement would end there) and SQLite
// would keep it: both refuse it alike, with the same plain message, and the connection goes on.
TEST_P(ConnectionDb, TextHoldingNulIsRefusedAlikeOnBothEngines)
{
    conn().execute("CREATE TABLE u (userid VARCHAR(3), name VARCHAR(40))");
    const QString nul = QString("A") + QChar(0) + "B";
    struct Case {
        const char* what;
        QString sql;
        QVariantList params;
    };
    // Covers a NUL in a bound value, in a LIKE pattern, a value that is only NUL, and a NUL
    // spliced into the statement text.
    const Case cases[] = {
        {"a value written", "INSERT INTO u VALUES (?, ?)", {"AB", nul}},
        {"a value searched for", "SELECT * FROM u WHERE name LIKE ?", {nul + "%"}},
        {"only a NUL", "SELECT * FROM u WHERE name = ?", {QString(QChar(0))}},
        {"the statement itself", "SELECT * FROM u WHERE name = '" + nul + "'", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AppError e = caughtAppError([&] { conn().exec(c.sql, c.params); });
        EXPECT_EQ(e.number(), kNulTextError);
        EXPECT_EQ(e.description(), nulTextRefusal());
        // The list holds exactly one error after each case, so failures do not pile up.
        ASSERT_EQ(conn().errors().size(), 1);
        EXPECT_EQ(conn().errors().first().number, kNulTextError);
    }
    // No refused case wrote a row. Text without NUL passes both the connection and the helpers.
    EXPECT_EQ(conn().count("SELECT * FROM u"), 0);
    conn().execute("INSERT INTO u VALUES (?, ?)", {"AB", "A B"});
    EXPECT_EQ(conn().count("SELECT * FROM u WHERE name = ?", {"A B"}), 1);
    EXPECT_FALSE(holdsNul(u"A B"));
    EXPECT_NO_THROW(refuseNul(u"A B"));
    EXPECT_EQ(caughtAppError([&] { refuseNul(nul); }).number(), kNulTextError);
}

// A statement run again with other values gives the new values' result, also after a failure, a
// change of its table and a new opening of the connection.
TEST_P(ConnectionDb, StatementsRunAgainGiveTheirOwnResults)
{
    conn().execute("CREATE TABLE r (k INTEGER PRIMARY KEY, v VARCHAR(10))");
    const QString insert = "INSERT INTO r (k, v) VALUES (?, ?)";
    const QString value = "SELECT v FROM r WHERE k = ?";
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(conn().execute(insert, {k, QString("v%1").arg(k)}), 1);
    // Rows are read back in reverse order through the same text with changing values, so each
    // result must belong to its own value.
    for (int k = 8; k >= 1; --k)
        EXPECT_EQ(conn().scalar(value, {k}).toString(), QString("v%1").arg(k));
    // With no matching row, scalar returns an invalid QVariant.
    EXPECT_FALSE(conn().scalar(value, {99}).isValid());
    // Only k = 6, 7 and 8 match k > 5, so 3 rows change.
    EXPECT_EQ(conn().execute("UPDATE r SET v = ? WHERE k > ?", {"w", 5}), 3);
    EXPECT_EQ(conn().execute("UPDATE r SET v = ? WHERE k > ?", {"w", 50}), 0);
    QStringList rows;
    conn().readRows("SELECT k, v FROM r WHERE k >= ? ORDER BY k", {5},
                    [&](const QSqlQuery& q) { rows << q.value(0).toString() + q.value(1).toString(); });
    EXPECT_EQ(rows, QStringList({"5v5", "6w", "7w", "8w"}));

    // A failure inside a scope of its own leaves the caller's transaction usable, and the same
    // statement runs again.
    {
        Transaction outer(conn());
        // The duplicate key 1 fails inside atomically. The outer transaction stays usable: row 9
        // is inserted and committed.
        EXPECT_THROW(atomically(conn(), [&] { conn().execute(insert, {1, "again"}); }), AppError);
        EXPECT_EQ(conn().execute(insert, {9, "v9"}), 1);
        outer.commit();
    }
    EXPECT_EQ(conn().scalar(value, {9}).toString(), "v9");

    // The table made anew with other columns.
    conn().dropTable("r");
    // The table is remade with the columns in swapped order. The insert still names k and v, so 42
    // lands in v.
    conn().execute("CREATE TABLE r (v INTEGER, k INTEGER)");
    EXPECT_EQ(conn().execute(insert, {1, 42}), 1);
    EXPECT_EQ(conn().scalar(value, {1}).toInt(), 42);

    const QString again = conn().connectionString();
    // Reopens with the same string; the statements must run on the new session.
    conn().open(again);
    EXPECT_EQ(conn().execute(insert, {2, 43}), 1);
    EXPECT_EQ(conn().scalar(value, {2}).toInt(), 43);
}

// A result handed to the caller stays the caller's: the same statement run meanwhile does not
// change it.
TEST_P(ConnectionDb, HeldResultIsNotChangedByTheSameStatementRunAgain)
{
    conn().execute("CREATE TABLE r (k INTEGER, v VARCHAR(10))");
    conn().execute("INSERT INTO r VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    const QString sql = "SELECT v FROM r WHERE k >= ? ORDER BY k";
    // The held result is opened before the same text runs with other values.
    QSqlQuery held = conn().exec(sql, {2}, false);
    EXPECT_EQ(conn().scalar(sql, {1}).toString(), "a");
    QStringList more;
    conn().readRows(sql, {3}, [&](const QSqlQuery& q) { more << q.value(0).toString(); });
    EXPECT_EQ(more, QStringList({"c"}));
    QStringList rows;
    while (held.next())
        rows << held.value(0).toString();
    // The held query still yields its own rows, b and c, even though the same text ran twice in
    // between.
    EXPECT_EQ(rows, QStringList({"b", "c"}));
}

TEST_P(ConnectionDb, ClosedConnectionRefusesWork)
{
    conn().close();
    EXPECT_THROW(conn().execute("SELECT 1"), AppError);
    // After close, execute throws and the error list records number 3704.
    EXPECT_EQ(conn().errors().first().number, 3704);
}

// PostgreSQL: the waits of a connection's statements for a row another session holds end at the
// deadline set on it (the program's endings set one): before it they wait what is left, never more
// than the 20 seconds of any other time; past it a write that meets a row another's open transaction
// holds waits for nothing and fails as busy, in a transaction begun then and on a session opened
// again too. Without a deadline the 20 seconds come back.
TEST_P(ConnectionDb, LockWaitsEndAtTheDeadlineSet)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite waits for another program's write lock by its busy timeout";
    using std::chrono::steady_clock;
    conn().execute("CREATE TABLE t (a INTEGER)");
    conn().execute("INSERT INTO t (a) VALUES (1)");
    const auto lockWaitMs = [this] {
        // lock_timeout is read from pg_settings in milliseconds.
        return conn().scalar("SELECT setting FROM pg_settings WHERE name = 'lock_timeout'").toInt();
    };
    // With no deadline set, the wait is 20000 ms.
    EXPECT_EQ(lockWaitMs(), 20000);
    conn().setLockWaitDeadline(steady_clock::now() + std::chrono::seconds(2));
    // A deadline 2 s ahead gives what is left: more than 1 ms and at most 2000 ms.
    const int left = lockWaitMs();
    EXPECT_GT(left, 1);
    EXPECT_LE(left, 2000);
    // A deadline 5 minutes ahead is capped at 20000 ms.
    conn().setLockWaitDeadline(steady_clock::now() + std::chrono::minutes(5));
    EXPECT_EQ(lockWaitMs(), 20000);
    conn().setLockWaitDeadline(steady_clock::now());
    // A deadline already reached gives 1 ms rather than 0, since 0 turns PostgreSQL's lock_timeout
    // off.
    EXPECT_EQ(lockWaitMs(), 1);

    auto other = db().connect();
    other->beginTrans();
    // The other session's open transaction keeps the row of t locked until it rolls back.
    other->execute("UPDATE t SET a = 2");
    struct Road {
        const char* name;
        std::function<void()> write;
    };
    const Road roads[] = {
        {"a write", [this] { conn().execute("UPDATE t SET a = ?", {3}); }},
        {"a transaction", [this] { atomically(conn(), [this] { conn().execute("UPDATE t SET a = ?", {3}); }); }},
        {"a session opened again",
         [this] {
             const QVariant pid = conn().scalar("SELECT pg_backend_pid()");
             // Ends conn()'s server session from a separate connection. The next execute runs on a
             // new session, which must still get the 1 ms wait.
             ASSERT_TRUE(db().connect()->scalar("SELECT pg_terminate_backend(?, 10000)", {pid}).toBool());
             conn().execute("UPDATE t SET a = ?", {3});
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        EXPECT_TRUE(isDatabaseBusy(caughtAppError(road.write)));
        // Each busy failure leaves no transaction open and keeps the 1 ms wait.
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_EQ(lockWaitMs(), 1);
    }
    // The other session's transaction is untouched by conn()'s failures.
    EXPECT_TRUE(other->inTransaction());
    other->rollbackTrans();
    // Clearing the deadline brings back 20000 ms. With the lock released by the rollback, the
    // update goes through on one row.
    conn().setLockWaitDeadline(std::nullopt);
    EXPECT_EQ(lockWaitMs(), 20000);
    EXPECT_EQ(conn().execute("UPDATE t SET a = ?", {3}), 1);
}

QUENDLE_DB_TEST(ConnectionDb);
