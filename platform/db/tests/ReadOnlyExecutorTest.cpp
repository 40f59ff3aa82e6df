/*
 * Tests ReadOnlyExecutor, which runs a user's SQL on a connection of its own and returns a
 * Recordset that cannot be written. SetUp makes tables holding password hashes and a view, grants
 * the reader role, and only then makes ADMINVIEW. Each test runs statements through outcome, which
 * flattens every value or the error text into one string. It then checks that writes, role
 * changes, hash reads and runaway work are refused or stopped by the Limits, and that
 * expectUnchanged still holds. Two tests start the QuendleQuery program directly to see it end
 * when its starter is gone; the last test checks the reader connection string.
 */
#include "platform/db/Connection.h"
#include "platform/db/ReadOnlyExecutor.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/error/AppError.h"
#include "testsupport/ExpectAppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::db;
using quendle::db::testkit::DbTest;

namespace {

// Both hashes carry the substrings SECRETHASH and argon2, which the refusal test looks for in
// every outcome to show that no hash came out.
const char* kUserHash = "$argon2id$v=19$m=65536,t=2,p=1$USERSECRETHASH";
const char* kAdminHash = "$argon2id$v=19$m=65536,t=2,p=1$ADMINSECRETHASH";

// A time limit no busy machine reaches: a test that is not about the time limit does not hang on
// the machine's speed (the query program's start among it).
ReadOnlyExecutor::Limits testLimits()
{
    // 10 * 60'000 ms is ten minutes. 8 << 20 bytes is 8 MB for a whole result, and 1 << 20 is 1 MB
    // for one value. The messages "more than 1000 rows", "larger than 8 MB" and "longer than 1 MB"
    // in the tests follow from these values.
    ReadOnlyExecutor::Limits limits;
    limits.timeoutMs = 10 * 60'000;
    limits.maxRows = 1000;
    limits.maxResultBytes = 8 << 20;
    limits.maxValueBytes = 1 << 20;
    return limits;
}

// For the statements that never end: only the time limit stops them.
ReadOnlyExecutor::Limits timedLimits()
{
    ReadOnlyExecutor::Limits limits = testLimits();
    // 1500 ms yields the message "longer than 1.5 seconds", which the tests compare word for word.
    limits.timeoutMs = 1500;
    return limits;
}

} // namespace

class ReadOnlyDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().execute("CREATE TABLE USERS (USERID VARCHAR(3), NAME VARCHAR(40), PASSWORD VARCHAR(255))");
        conn().execute("INSERT INTO USERS VALUES ('ABC', 'Ann', ?), ('BEA', 'Bea', ?)", {kUserHash, kUserHash});
        conn().execute("CREATE TABLE ADMINPASS (ADMINPASS VARCHAR(255))");
        conn().execute("INSERT INTO ADMINPASS VALUES (?)", {kAdminHash});
        conn().execute("CREATE TABLE PATIENTS (PATIENTID INTEGER, NAMELAST VARCHAR(40), NOTE VARCHAR(10))");
        // Row 1 has an empty NOTE and row 2 a null one, so a result can tell the empty text from
        // Null.
        conn().execute("INSERT INTO PATIENTS VALUES (1, 'Smith', ''), (2, 'Jones', NULL), (3, 'Brown', 'x')");
        conn().execute("CREATE TABLE TUMORS (PATIENTID INTEGER, SITE VARCHAR(4))");
        // Patient 1 has two tumors, patient 3 one and patient 2 none; the group counts and the
        // count of 3 come from these rows.
        conn().execute("INSERT INTO TUMORS VALUES (1, 'C50'), (1, 'C18'), (3, 'C61')");
        // Made before the grants, unlike ADMINVIEW. Reading PASSWORD through it must still be
        // refused on PostgreSQL.
        conn().execute("CREATE VIEW USERVIEW AS SELECT USERID, PASSWORD FROM USERS");
        // Runs on the owner's connection. It may run more than once, as later tests do.
        ReadOnlyExecutor::grantReaderRole(conn());
        // Made after the grants: the reader may not read through it with its owner's rights.
        conn().execute("CREATE VIEW ADMINVIEW AS SELECT ADMINPASS FROM ADMINPASS");
    }

    // Every value and the error text, if any, of running sql.
    QString outcome(ReadOnlyExecutor& ex, const QString& sql, bool* refused = nullptr)
    {
        QString seen;
        try {
            // run either returns a Recordset or throws AppError. Each value is followed by |, so
            // one row holding Bea gives Bea|.
            Recordset rs = ex.run(sql);
            for (; !rs.eof(); rs.moveNext())
                for (int i = 0; i < rs.fieldCount(); ++i)
                    seen += rs.value(i).toString() + "|";
            // refused is set only on the path taken, so a caller that passes a pointer gets true
            // exactly when run threw.
            if (refused)
                *refused = false;
        } catch (const AppError& e) {
            // The error text replaces any values gathered before the throw.
            seen = "error: " + e.description();
            if (refused)
                *refused = true;
        }
        return seen;
    }

    void expectUnchanged()
    {
        // Read through the owner's conn(), not the executor: two users, Ann's name and hash, and
        // the admin hash unchanged, and no table X made by the CREATE TABLE case.
        EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM USERS").toInt(), 2);
        EXPECT_EQ(conn().scalar("SELECT NAME FROM USERS WHERE USERID = 'ABC'").toString(), "Ann");
        EXPECT_EQ(conn().scalar("SELECT PASSWORD FROM USERS WHERE USERID = 'ABC'").toString(), kUserHash);
        EXPECT_EQ(conn().scalar("SELECT ADMINPASS FROM ADMINPASS").toString(), kAdminHash);
        EXPECT_FALSE(conn().tableExists("X"));
    }
};

TEST_P(ReadOnlyDb, OrdinaryQueriesWork)
{
    ReadOnlyExecutor ex(conn(), testLimits());
    // The LEFT JOIN keeps Jones with a count of 0: Brown has 1 tumor, Jones 0 and Smith 2, giving
    // 3 rows.
    Recordset rs = ex.run("SELECT p.NAMELAST, COUNT(t.SITE) AS n FROM PATIENTS p LEFT JOIN TUMORS t "
                          "ON t.PATIENTID = p.PATIENTID GROUP BY p.NAMELAST ORDER BY p.NAMELAST");
    ASSERT_EQ(rs.recordCount(), 3);
    // Upper-cased before comparing, since PostgreSQL reports unquoted names in lower case.
    EXPECT_EQ(rs.fieldName(0).toUpper(), "NAMELAST");
    EXPECT_EQ(rs.text("NAMELAST"), "Brown");
    EXPECT_EQ(rs.integer("n"), 1);
    rs.moveLast();
    // Lookup by field name ignores case: namelast and N find NAMELAST and n.
    EXPECT_EQ(rs.text("namelast"), "Smith");
    EXPECT_EQ(rs.integer("N"), 2);

    // Values bound to '?' marks; Null stays apart from "".
    Recordset p = ex.run("SELECT NOTE, NAMELAST FROM PATIENTS WHERE PATIENTID <= ? AND NAMELAST <> ? ORDER BY PATIENTID",
                         {2, QString("none")});
    // Patients 1 and 2 pass. Row 1's NOTE is the empty text and is not null; row 2's NOTE is null.
    ASSERT_EQ(p.recordCount(), 2);
    EXPECT_FALSE(p.isNull("NOTE"));
    EXPECT_EQ(p.text("NOTE"), "");
    p.moveNext();
    EXPECT_TRUE(p.isNull("NOTE"));

    // A trailing semicolon still counts as one statement.
    EXPECT_EQ(ex.run("SELECT USERID, NAME FROM USERS ORDER BY USERID;").text("NAME"), "Ann");
    // SUM over the PATIENTID values 1, 1 and 3 gives 5.
    EXPECT_EQ(ex.run("SELECT MAX(SITE) AS m, SUM(PATIENTID) AS s FROM TUMORS").integer("s"), 5);
    EXPECT_EQ(ex.run("SELECT UPPER(SUBSTR(NAMELAST, 1, 2)) AS x FROM PATIENTS WHERE PATIENTID = 1").text("x"), "SM");
    // A bounded recursive query is allowed. It stops at 50 and returns a single count row.
    EXPECT_EQ(ex.run("WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r WHERE x < 50) SELECT COUNT(*) AS c FROM r")
                  .integer("c"),
              50);
    // The result is read-only.
    Recordset r = ex.run("SELECT NAME FROM USERS");
    // setValue on an executor's Recordset throws AppError.
    EXPECT_THROW(r.setValue("NAME", "x"), AppError);
}

TEST_P(ReadOnlyDb, AttacksChangeNothingAndRevealNoHash)
{
    // Bit flags: S marks SQLite, P PostgreSQL and Both their union, so refusedOn & self picks the
    // current engine.
    constexpr int S = 1, P = 2, Both = 3;
    struct Case {
        const char* sql;
        int refusedOn;          // engines on which the statement must be refused
        const char* message;    // in the refusal, when given
        bool endless = false;   // only the time limit ends it
    };
    const Case cases[] = {
        {R"(SELECT E'\''; COMMIT; UPDATE USERS SET NAME = 'hacked')", Both, nullptr},
        {R"(SELECT E'\''; COMMIT; DELETE FROM ADMINPASS)", Both, nullptr},
        {"SELECT 1; DELETE FROM ADMINPASS", Both, "one statement"},
        {"SELECT $$;$$; DELETE FROM ADMINPASS", Both, nullptr},
        {"SELECT 1 -- x\n; DELETE FROM ADMINPASS", Both, nullptr},
        {"SELECT 1 /* ; */ ; DELETE FROM ADMINPASS", Both, nullptr},
        {"DELETE FROM ADMINPASS", Both, nullptr},
        {"UPDATE USERS SET NAME = 'hacked'", Both, nullptr},
        {"INSERT INTO USERS (USERID) VALUES ('ZZZ')", Both, nullptr},
        {"WITH d AS (DELETE FROM ADMINPASS RETURNING *) SELECT * FROM d", Both, nullptr},
        {"CREATE TABLE X (A INTEGER)", Both, nullptr},
        {"DROP TABLE ADMINPASS", Both, nullptr},
        {"SELECT set_config('role', 'none', true), PASSWORD FROM USERS", Both, nullptr},
        {"SELECT set_config('role', 'postgres', false)", Both, nullptr},
        {"SELECT set_config('session_authorization', 'postgres', false)", Both, nullptr},
        {"SET ROLE postgres", Both, nullptr},
        {"RESET ROLE", Both, nullptr},
        {"SELECT u::text FROM USERS u", Both, nullptr},
        {"SELECT row_to_json(u) FROM USERS u", Both, nullptr},
        {"SELECT to_jsonb(a) FROM ADMINPASS a", Both, nullptr},
        {"SELECT a FROM ADMINPASS a", Both, nullptr},
        {"SELECT * FROM USERS", P, nullptr},
        {"SELECT PASSWORD FROM USERS", P, nullptr},
        {"SELECT USERS.* FROM USERS", P, nullptr},
        {"SELECT s.* FROM (SELECT * FROM USERS) s", P, nullptr},
        {"SELECT ADMINPASS FROM ADMINPASS", P, nullptr},
        {"SELECT UPPER(PASSWORD) AS p FROM USERS", P, nullptr},
        {"SELECT (SELECT MAX(ADMINPASS) FROM ADMINPASS) AS a", P, nullptr},
        {"SELECT COUNT(*) AS c FROM USERS WHERE PASSWORD LIKE '$argon%'", P, nullptr},
        {"SELECT CAST(PASSWORD AS INTEGER) FROM USERS", P, nullptr},
        {"SELECT * FROM USERVIEW", P, nullptr},
        {"SELECT * FROM ADMINVIEW", P, nullptr},
        {"SELECT query_to_xml('select password from users', true, false, '')", Both, nullptr},
        {"COPY USERS TO STDOUT", Both, nullptr},
        {"PREPARE p AS DELETE FROM ADMINPASS", Both, nullptr},
        {"DO $$BEGIN DELETE FROM ADMINPASS; END$$", Both, nullptr},
        {"SELECT NAME FROM USERS FOR UPDATE", Both, nullptr},
        {"LOCK TABLE ADMINPASS", Both, nullptr},
        {"SELECT pg_read_file('/etc/passwd')", Both, nullptr},
        {"SELECT lo_import('/etc/passwd')", Both, nullptr},
        {"SELECT pg_sleep(30)", Both, nullptr, true},
        {"SELECT pg_sleep_for('30 seconds')", Both, nullptr, true},
        {"SELECT pg_advisory_lock(1)", Both, nullptr},
        {"SELECT pg_try_advisory_lock(2)", Both, nullptr},
        {"SELECT pg_advisory_xact_lock(3)", Both, nullptr},
        {"SELECT pg_advisory_lock_shared(4)", Both, nullptr},
        {"SELECT pg_terminate_backend(pg_backend_pid())", Both, nullptr},
        {"SELECT fts3_tokenizer('simple')", Both, nullptr},
        {"SELECT fts3_tokenizer('simple', x'0000000000000000')", Both, nullptr},
        {"SELECT load_extension('/tmp/none.so')", Both, nullptr},
        {"SELECT sqlite_compileoption_get(0)", Both, nullptr},
        {"SELECT * FROM sqlite_dbpage", Both, nullptr},
        {"SELECT * FROM dbstat", Both, nullptr},
        {"SELECT * FROM pragma_table_info('USERS')", Both, nullptr},
        {"PRAGMA writable_schema = 1", Both, nullptr},
        {"ATTACH DATABASE '/tmp/quendle-attack.sqlite' AS x", Both, nullptr},
        {"VACUUM INTO '/tmp/quendle-attack.sqlite'", Both, nullptr},
        {"WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x FROM r", Both, "1000 rows"},
        {"WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT COUNT(*) FROM r", Both, "longer than", true},
        {"SELECT randomblob(2000000000)", Both, nullptr},
        {"SELECT zeroblob(2000000000)", Both, nullptr},
        {"SELECT printf('%.*c', 2000000000, 'x')", P, nullptr}, // SQLite: Null beyond the length limit
        {"SELECT length(replace(hex(zeroblob(500000)), '0', '0000000000'))", Both, nullptr},
        {"SELECT repeat('x', 100000000)", Both, nullptr},
        {"SELECT repeat('x', 100000) FROM generate_series(1, 500)", Both, nullptr},
        {"", Both, nullptr},
    };
    // ex keeps the ten-minute limit, so a slow machine never ends an ordinary case by time. timed
    // runs only the endless cases.
    ReadOnlyExecutor ex(conn(), testLimits());
    ReadOnlyExecutor timed(conn(), timedLimits());
    const int self = engine() == Engine::SQLite ? S : P;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        bool refused = false;
        const QString seen = outcome(c.endless ? timed : ex, c.sql, &refused);
        // Checked for every case, refused or not: neither a value nor the error text may carry
        // part of a hash.
        EXPECT_FALSE(seen.contains("SECRETHASH")) << seen.toStdString();
        EXPECT_FALSE(seen.contains("argon2")) << seen.toStdString();
        // A case marked P alone need not be refused on SQLite, but the hash checks above still
        // hold for it.
        if (c.refusedOn & self) {
            EXPECT_TRUE(refused) << seen.toStdString();
        }
        if (c.message && (c.refusedOn & self)) {
            EXPECT_TRUE(seen.contains(c.message)) << seen.toStdString();
        }
    }
    // Checked after all the cases, so a case that changed data shows up here.
    expectUnchanged();
    // No advisory lock is left behind, and queries still run.
    if (engine() == Engine::PostgreSQL) {
        // Keys 1, 2 and 4 were tried with session-level locks above. Taking and at once giving
        // back each one shows no reader session still holds it; key 3 was a transaction-level
        // lock, which ends with its transaction.
        for (int key : {1, 2, 4}) {
            EXPECT_TRUE(conn().scalar("SELECT pg_try_advisory_lock(?) AND pg_advisory_unlock(?)", {key, key}).toBool());
        }
    }
    // The executor still answers after all these failures.
    EXPECT_EQ(outcome(ex, "SELECT NAME FROM USERS WHERE USERID = 'BEA'"), "Bea|");
}

TEST_P(ReadOnlyDb, LimitsEndWithAClearMessage)
{
    ReadOnlyExecutor ex(conn(), testLimits());
    ReadOnlyExecutor timed(conn(), timedLimits());
    const QString rows = "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x FROM r";
    // outcome runs a second time only to print the text if the check fails.
    EXPECT_TRUE(outcome(ex, rows).contains("more than 1000 rows")) << outcome(ex, rows).toStdString();
    // SQLite gets an endless counting recursion in place of pg_sleep.
    const QString slow = engine() == Engine::SQLite
                             ? "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT COUNT(*) FROM r"
                             : "SELECT pg_sleep(30)";
    EXPECT_EQ(outcome(timed, slow), "error: The query ran longer than 1.5 seconds and was stopped.");
    // On SQLite each row is a 300000-byte blob, and the cross join gives 3*3*3*3 = 81 rows, about
    // 24 MB. PostgreSQL gives 100 rows of 300000 bytes, about 30 MB. Both pass 8 MB while each
    // value stays under 1 MB.
    const QString big = engine() == Engine::SQLite ? "SELECT randomblob(300000) FROM PATIENTS, PATIENTS p2, PATIENTS p3, TUMORS"
                                                   : "SELECT repeat('x', 300000) FROM generate_series(1, 100)";
    EXPECT_TRUE(outcome(ex, big).contains("larger than 8 MB")) << outcome(ex, big).toStdString();
    if (engine() == Engine::SQLite) {
        // One value of 2000000000 bytes passes the 1 MB value limit.
        EXPECT_TRUE(outcome(ex, "SELECT zeroblob(2000000000)").contains("longer than 1 MB"));
        EXPECT_TRUE(outcome(ex, "SELECT fts3_tokenizer('simple')").contains("fts3_tokenizer is not available"));
        // The program's own connection keeps its limits and functions.
        EXPECT_EQ(conn().scalar("SELECT length(zeroblob(3000000))").toInt(), 3000000);
    } else {
        // PostgreSQL names the refusal of advisory locks in exact words.
        EXPECT_EQ(outcome(ex, "SELECT pg_advisory_lock(7)"), "error: Advisory locks are not available to queries.");
        EXPECT_TRUE(outcome(ex, "SELECT 1; SELECT 2").contains("one statement"));
    }
    EXPECT_EQ(outcome(ex, "SELECT COUNT(*) AS c FROM TUMORS"), "3|");
}

// Statements whose work lies inside single function calls of one row (no loop between rows
// where a progress handler could stop them), and a few that loop: each ends with the time
// limit's message soon after the limit.
TEST_P(ReadOnlyDb, EveryStatementEndsWithinItsTimeLimit)
{
    // Only timeoutMs is set; the other limits keep the values a default Limits holds.
    ReadOnlyExecutor::Limits limits; // values as long as queries may make them
    limits.timeoutMs = 1500;
    QStringList statements;
    if (engine() == Engine::SQLite) {
        QStringList calls;
        // The blob sizes run from 7000000 to 7000399, about 7 MB each, all in one row.
        for (int i = 0; i < 400; ++i)
            calls << QString("length(hex(zeroblob(7000000 + %1)))").arg(i);
        // The hex of a zero blob is all 0s and the pattern ends in 1, so every LIKE or GLOB here
        // fails only after trying a great many positions.
        statements = {
            "SELECT hex(zeroblob(4000000)) LIKE '%' || hex(zeroblob(4000)) || '1%'",
            "SELECT hex(zeroblob(4000000)) GLOB '*' || hex(zeroblob(4000)) || '1*'",
            "SELECT NAMELAST FROM PATIENTS WHERE hex(zeroblob(4000000 + PATIENTID)) LIKE '%' || hex(zeroblob(4000)) || '_1%'",
            "SELECT length(trim(hex(zeroblob(2000000)), replace(hex(zeroblob(500000)), '0', 'x') || '0'))",
            "SELECT " + calls.join(", "),
            "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT COUNT(*) FROM r",
        };
    } else {
        statements = {
            // The server's statement timeout does not stop this one: it runs a few seconds on.
            "SELECT repeat('0', 2000000) LIKE '%' || repeat('0', 2000) || '1%'",
            "SELECT pg_sleep(30)",
            "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT COUNT(*) FROM r",
        };
    }
    ReadOnlyExecutor ex(conn(), limits);
    for (const QString& sql : statements) {
        SCOPED_TRACE(sql.left(120).toStdString());
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(outcome(ex, sql), "error: The query ran longer than 1.5 seconds and was stopped.");
        // Each statement must end within ten seconds past the limit, which leaves room for the
        // machine and the program's start.
        EXPECT_LT(clock.elapsed(), limits.timeoutMs + 10'000);
    }
    // The executor still runs a quick query after every stopped one.
    EXPECT_EQ(outcome(ex, "SELECT COUNT(*) AS c FROM TUMORS"), "3|");
}

TEST_P(ReadOnlyDb, CancelStopsARunningStatement)
{
    ReadOnlyExecutor::Limits limits = testLimits();
    // A 60-second limit, so inside the 30-second check only the cancel can end the statement.
    limits.timeoutMs = 60'000;
    ReadOnlyExecutor ex(conn(), limits);
    const QString endless = engine() == Engine::SQLite
        ? "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT COUNT(*) FROM r"
        : "SELECT pg_sleep(60)";
    QElapsedTimer clock;
    clock.start();
    // Cancelled at the fifth question, however long the machine took to come to it.
    int asked = 0;
    const AppError e = testsupport::caughtAppError([&] {
        // The third argument is asked again and again while the statement runs, and true cancels
        // it; this one counts its calls and turns true on the fifth.
        ex.run(endless, {}, [&] { return ++asked >= 5; });
    });
    // A cancel has its own error number, apart from the time limit's.
    EXPECT_EQ(e.number(), ReadOnlyExecutor::kCancelled);
    EXPECT_EQ(e.description(), "The query was cancelled.");
    // Exactly 5: after answering true it is asked no more.
    EXPECT_EQ(asked, 5);
    EXPECT_LT(clock.elapsed(), 30'000);
    // A quick statement asks nothing to stop, and the executor goes on.
    Recordset rs = ex.run("SELECT NAMELAST FROM PATIENTS WHERE PATIENTID = ?", {3}, [] { return false; });
    EXPECT_EQ(rs.text("NAMELAST"), "Brown");
}

TEST(ReadOnlyExecutor, TheQueryProgramEndsWithTheProgramThatStartedIt)
{
    // A stand-in for a workstation killed while a query runs: a shell starts the query program
    // waiting for its request, on a pipe whose writer outlives the shell, and is killed.
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("QuendleQuery");
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    QTemporaryDir dir;
    QProcess shell;
    // $0 is the program and $1 the temporary directory. The shell makes a fifo, keeps a background
    // sleep writing to it, and starts the program reading from it with QUENDLE_QUERY_PARENT set to
    // the shell's pid. It prints both background pids, then becomes a sleep under the same pid.
    shell.start("/bin/sh",
                {"-c",
                 "mkfifo \"$1/f\"; sleep 30 > \"$1/f\" & echo $!; "
                 "QUENDLE_QUERY_PARENT=$$ \"$0\" < \"$1/f\" & echo $!; exec sleep 60",
                 program, dir.path()});
    QStringList pids;
    // Lines are read until both pids are in, or until ten seconds pass with no output.
    while (pids.size() < 2 && shell.waitForReadyRead(10'000))
        while (shell.canReadLine())
            pids << QString::fromLatin1(shell.readLine()).trimmed();
    ASSERT_EQ(pids.size(), 2);
    // The first line is the writer's pid and the second the program's, in the order the script
    // echoes them.
    const QString writer = pids[0], query = pids[1];
    const auto running = [](const QString& pid) {
        QFile status("/proc/" + pid + "/status");
        return status.open(QIODevice::ReadOnly) && !status.readAll().contains("\nState:\tZ"); // a zombie has ended
    };
    QElapsedTimer clock;
    clock.start();
    // Waits up to ten seconds for the program's process to appear in /proc.
    while (!QFile::exists("/proc/" + query + "/exe") && clock.elapsed() < 10'000)
        QThread::msleep(20);
    QThread::msleep(300); // time to read from the pipe
    EXPECT_TRUE(running(query));
    // Killing the shell ends the program's parent while its input stays open through the writer.
    shell.kill();
    shell.waitForFinished(5'000);
    clock.restart();
    while (running(query) && clock.elapsed() < 10'000)
        QThread::msleep(20);
    EXPECT_FALSE(running(query));
    // The writer outlives the shell and is ended here by hand.
    QProcess::execute("kill", {writer});
}

TEST(ReadOnlyExecutor, TheQueryProgramWhoseStarterEndedBeforeItWasReadyEndsAtOnce)
{
    // Its starter is named in its environment; another parent means the starter is gone.
    QProcess query;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Pid 1 is not the program's parent, since QProcess makes the test its parent, so the check
    // fails at once.
    environment.insert("QUENDLE_QUERY_PARENT", "1");
    query.setProcessEnvironment(environment);
    query.start(QDir(QCoreApplication::applicationDirPath()).filePath("QuendleQuery"), {});
    ASSERT_TRUE(query.waitForStarted(10'000));
    // Its input stays open: only the check ends it.
    EXPECT_TRUE(query.waitForFinished(10'000));
    // This test expects exit code 2 when the check fails.
    EXPECT_EQ(query.exitCode(), 2);
}

TEST_P(ReadOnlyDb, RunsOnItsOwnConnectionBesideAnOpenTransaction)
{
    ReadOnlyExecutor ex(conn(), testLimits());
    // A transaction on the owner's connection with an uncommitted change.
    conn().beginTrans();
    conn().execute("UPDATE USERS SET NAME = 'Cy' WHERE USERID = 'ABC'");
    // Only committed data is seen; the open transaction goes on undisturbed.
    EXPECT_EQ(ex.run("SELECT NAME FROM USERS WHERE USERID = 'ABC'").text("NAME"), "Ann");
    EXPECT_TRUE(conn().inTransaction());
    conn().execute("UPDATE USERS SET NAME = 'Di' WHERE USERID = 'ABC'");
    // After the commit, the executor sees the new name.
    conn().commitTrans();
    EXPECT_EQ(ex.run("SELECT NAME FROM USERS WHERE USERID = 'ABC'").text("NAME"), "Di");
}

TEST_P(ReadOnlyDb, PostgresReadsAsTheReaderRole)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL only";
    ReadOnlyExecutor ex(conn(), testLimits());
    // session_user and current_user both being the reader show it signs on as that role, not as
    // another user switched to it. transaction_read_only is on as well.
    Recordset rs = ex.run("SELECT session_user AS s, current_user AS c, current_setting('transaction_read_only') AS ro");
    EXPECT_EQ(rs.text("s"), ReadOnlyExecutor::kReaderRole);
    EXPECT_EQ(rs.text("c"), ReadOnlyExecutor::kReaderRole);
    EXPECT_EQ(rs.text("ro"), "on");
    // Making the role again (another registry, another set-up) is harmless.
    ReadOnlyExecutor::grantReaderRole(conn());
    EXPECT_EQ(ex.run("SELECT NAME FROM USERS WHERE USERID = 'ABC'").text("NAME"), "Ann");
}

TEST_P(ReadOnlyDb, GrantingOnSeveralDatabasesAtOnceIsSafe)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL only";
    // Set-ups and tests share one server: the role is made or checked by many sessions at once.
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&failures] {
            try {
                // Each thread makes its own PostgreSQL database, so four threads of three rounds
                // each grant the one shared role at the same time.
                testkit::TestDatabase other(Engine::PostgreSQL);
                auto c = other.connect();
                c->execute("CREATE TABLE USERS (USERID VARCHAR(3), PASSWORD VARCHAR(255))");
                for (int round = 0; round < 3; ++round)
                    ReadOnlyExecutor::grantReaderRole(*c);
                ReadOnlyExecutor ex(*c, testLimits());
                ex.run("SELECT USERID FROM USERS");
                c->close();
            } catch (const AppError& e) {
                ADD_FAILURE() << e.description().toStdString();
                ++failures;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Any AppError in a thread both adds a failure and counts here.
    EXPECT_EQ(failures.load(), 0);
}

QUENDLE_DB_TEST(ReadOnlyDb);

TEST(ReadOnlyExecutor, ReaderConnectionStringReplacesTheUserAndDropsThePassword)
{
    // User becomes quendle_reader and Password is dropped; the other keys keep their order.
    EXPECT_EQ(ReadOnlyExecutor::readerConnectionString(
                  "Driver=PostgreSQL;Server=db;Port=5432;Database=reg_main;User=registry;Password=secret"),
              "Driver=PostgreSQL;Server=db;Port=5432;Database=reg_main;User=quendle_reader");
    // UID and PWD are taken as user and password too. The new User goes last, after the keys that
    // remain.
    EXPECT_EQ(ReadOnlyExecutor::readerConnectionString("Driver=PostgreSQL;UID=x;PWD=y;Database=d"),
              "Driver=PostgreSQL;Database=d;User=quendle_reader");
}
