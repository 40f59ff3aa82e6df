#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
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
