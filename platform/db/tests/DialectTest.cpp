#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/ReadOnlyExecutor.h"
#include "platform/db/Transaction.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/error/AppError.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::db;
using quendle::db::testkit::DbTest;

TEST(Dialect, EscapeLikeEscapesWildcards)
{
    EXPECT_EQ(Dialect::escapeLike("50%_a\\b"), "50\\%\\_a\\\\b");
    EXPECT_EQ(Dialect::likeContains("o'n"), "%o'n%");
}

class DialectDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().execute("CREATE TABLE words (w VARCHAR(40))");
        for (const char* w : {"Smith", "SMITHSON", "o'neil", "100%", "100x", "a_b", "axb"})
            conn().execute("INSERT INTO words VALUES (?)", {w});
    }
    QStringList select(const QString& where, const QVariantList& params)
    {
        QStringList out;
        QSqlQuery q = conn().exec("SELECT w FROM words WHERE " + where + " ORDER BY w", params);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

TEST_P(DialectDb, CaseInsensitiveMatching)
{
    const Dialect& d = conn().dialect();
    EXPECT_EQ(select(d.likeInsensitive("w"), {Dialect::likePrefix("smith")}), QStringList({"SMITHSON", "Smith"}));
    EXPECT_EQ(select(d.equalsInsensitive("w"), {"SMITH"}), QStringList({"Smith"}));
    EXPECT_EQ(select(d.likeInsensitive("w"), {Dialect::likeContains("'NE")}), QStringList({"o'neil"}));
}

TEST_P(DialectDb, WildcardsInValuesAreLiteral)
{
    const Dialect& d = conn().dialect();
    EXPECT_EQ(select(d.likeInsensitive("w"), {Dialect::likeContains("0%")}), QStringList({"100%"}));
    EXPECT_EQ(select(d.likeInsensitive("w"), {Dialect::likeContains("a_")}), QStringList({"a_b"}));
}

TEST_P(DialectDb, SubstringConcatLimitAndToday)
{
    const Dialect& d = conn().dialect();
    EXPECT_EQ(conn().scalar("SELECT " + d.substring("'abcdef'", "2", "3")).toString(), "bcd");
    EXPECT_EQ(conn().scalar("SELECT " + d.concat({"'a'", "'b'", "?"}), {"c"}).toString(), "abc");
    EXPECT_EQ(conn().count(d.limit("SELECT w FROM words ORDER BY w", 2)), 2);
    EXPECT_EQ(conn().scalar("SELECT " + d.todayText()).toString(), QDate::currentDate().toString("yyyyMMdd"));
    EXPECT_EQ(conn().scalar("SELECT " + d.castText("12")).toString(), "12");
}

TEST_P(DialectDb, InsertIgnoreAndNullSafeEquals)
{
    const Dialect& d = conn().dialect();
    conn().execute("CREATE TABLE k (name VARCHAR(10) PRIMARY KEY, v INTEGER)");
    const QString ins = d.insertIgnore("k", {"name", "v"}, {"name"});
    conn().execute(ins, {"a", 1});
    conn().execute(ins, {"a", 2});
    EXPECT_EQ(conn().scalar("SELECT v FROM k WHERE name = 'a'").toInt(), 1);
    conn().execute("INSERT INTO k VALUES ('n', NULL)");
    EXPECT_EQ(conn().count("SELECT * FROM k WHERE " + d.nullSafeEquals("v", "NULL")), 1);
    EXPECT_EQ(conn().count("SELECT * FROM k WHERE " + d.nullSafeEquals("v", "?"), {1}), 1);
}

TEST_P(DialectDb, NullSortsBelowEveryValueOnBothEngines)
{
    const Dialect& d = conn().dialect();
    conn().execute("CREATE TABLE s (k INTEGER, v VARCHAR(2))");
    conn().execute("INSERT INTO s VALUES (1, '02'), (2, NULL), (3, '01')");
    const auto keys = [&](bool descending) {
        QStringList out;
        QSqlQuery q = conn().exec("SELECT k FROM s ORDER BY " + d.orderTerm("v", descending) + ", k");
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    EXPECT_EQ(keys(false), QStringList({"2", "3", "1"}));
    EXPECT_EQ(keys(true), QStringList({"1", "3", "2"}));
}

TEST_P(DialectDb, TimestampsRoundTrip)
{
    conn().execute(conn().dialect().expandSchema("CREATE TABLE t (at @TIMESTAMP@)"));
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    conn().execute("INSERT INTO t VALUES (?)", {conn().dialect().timestampValue(when)});
    EXPECT_EQ(conn().scalar("SELECT at FROM t").toDateTime(), when);
    EXPECT_EQ(conn().scalar("SELECT " + conn().dialect().dateText("at") + " FROM t").toString(), "20260304");
}

QUENDLE_DB_TEST(DialectDb);

TEST(ReadOnlyExecutor, SingleStatementCheck)
{
    struct Case { const char* sql; bool single; };
    const Case cases[] = {
        {"SELECT 1", true},
        {"SELECT 1;", true},
        {"SELECT 1; -- done", true},
        {"SELECT ';' AS x", true},
        {"SELECT 1 /* ; */", true},
        {"SELECT 1; DELETE FROM users", false},
        {"SELECT 1;;SELECT 2", false},
        {"SELECT $$;$$", true},
        {"SELECT 1; 2", false},
        {"", false},
        {"  ;", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadOnlyExecutor::isSingleStatement(c.sql), c.single) << c.sql;
}

class ReadOnlyDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().execute("CREATE TABLE USERS (USERID VARCHAR(3), NAME VARCHAR(40), PASSWORD VARCHAR(200))");
        conn().execute("INSERT INTO USERS VALUES ('ABC', 'Ann', 'secret')");
        conn().execute("CREATE TABLE SETTINGS (ADMINPASS VARCHAR(200), other VARCHAR(10))");
        conn().execute("INSERT INTO SETTINGS VALUES ('adminsecret', 'o')");
        ReadOnlyExecutor::grantReaderRole(conn());
    }
    bool runs(const QString& sql)
    {
        try {
            ReadOnlyExecutor(conn()).run(sql);
            return true;
        } catch (const AppError&) {
            return false;
        }
    }
};

TEST_P(ReadOnlyDb, SelectRunsWithCredentialsHidden)
{
    Recordset rs = ReadOnlyExecutor(conn()).run("SELECT userid, name FROM users");
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.text("NAME"), "Ann");
    Recordset s = ReadOnlyExecutor(conn()).run("select other from settings;");
    EXPECT_EQ(s.text("other"), "o");
    if (engine() == Engine::SQLite) {
        Recordset all = ReadOnlyExecutor(conn()).run("SELECT * FROM users");
        EXPECT_TRUE(all.isNull("PASSWORD"));
        EXPECT_EQ(all.text("NAME"), "Ann");
    }
}

TEST_P(ReadOnlyDb, CredentialsCannotBeReadByAnyRoute)
{
    // SQLite reads them as Null; PostgreSQL refuses the statement. Neither shows the value.
    if (engine() == Engine::PostgreSQL) {
        EXPECT_THROW(ReadOnlyExecutor(conn()).run("SELECT * FROM users"), AppError);
    }
    for (const char* sql : {"SELECT * FROM users", "SELECT password FROM users", "SELECT upper(PASSWORD) AS p FROM users",
                            "SELECT adminpass AS x FROM settings", "SELECT s.* FROM (SELECT * FROM users) s",
                            "SELECT u FROM users u", "SELECT query_to_xml('select pass' || 'word from users', true, false, '')"}) {
        try {
            Recordset rs = ReadOnlyExecutor(conn()).run(sql);
            for (; !rs.eof(); rs.moveNext())
                for (int i = 0; i < rs.fieldCount(); ++i)
                    EXPECT_FALSE(rs.value(i).toString().contains("secret")) << sql;
        } catch (const AppError&) {
            // Refused (or not valid on this engine): nothing shown either way.
        }
    }
}

TEST_P(ReadOnlyDb, WritesAndSecondStatementsAreRefused)
{
    EXPECT_FALSE(runs("DELETE FROM users"));
    EXPECT_FALSE(runs("SELECT 1; DELETE FROM users"));
    EXPECT_FALSE(runs("CREATE TABLE x (a INTEGER)"));
    EXPECT_FALSE(runs("WITH d AS (DELETE FROM users RETURNING *) SELECT * FROM d"));
    EXPECT_FALSE(runs("UPDATE users SET name = 'x'"));
    EXPECT_EQ(conn().count("SELECT * FROM users"), 1);
    EXPECT_FALSE(conn().tableExists("x"));
    // The connection works normally afterwards.
    conn().execute("UPDATE users SET name = 'Bea'");
    EXPECT_EQ(conn().scalar("SELECT name FROM users").toString(), "Bea");
}

TEST_P(ReadOnlyDb, RunsInsideAnOpenTransactionWithoutEndingIt)
{
    db::Transaction tx(conn());
    conn().execute("UPDATE users SET name = 'Cy'");
    Recordset rs = ReadOnlyExecutor(conn()).run("SELECT name FROM users");
    EXPECT_EQ(rs.text("name"), "Cy");
    conn().execute("UPDATE users SET name = 'Di'");
    tx.rollback();
    EXPECT_EQ(conn().scalar("SELECT name FROM users").toString(), "Ann");
}

QUENDLE_DB_TEST(ReadOnlyDb);
