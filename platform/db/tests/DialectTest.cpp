#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/error/AppError.h"

#include <QDate>
#include <algorithm>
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

// Text orders by its bytes on both engines, whatever the server's locale: sequence numbers "01" and
// "01 ", blanks and letter case come in one order everywhere, and comparisons agree with it.
TEST_P(DialectDb, TextOrdersByItsBytesOnBothEngines)
{
    const QStringList texts{"01 ", "a", "01", "B", " 01", "", "b", "A", "Ab", "aB", "a b", "ab", "1", "0 1", "Z",
                            "z", "02", "1 ", "-1", "\u00e9"};
    conn().execute("CREATE TABLE s (k INTEGER, v VARCHAR(10))");
    for (int k = 0; k < texts.size(); ++k)
        conn().execute("INSERT INTO s VALUES (?, ?)", {k, textValue(texts[k])});
    QList<QByteArray> bytes;
    for (const QString& t : texts)
        bytes << t.toUtf8();
    std::sort(bytes.begin(), bytes.end());
    QStringList expected;
    for (const QByteArray& b : bytes)
        expected << QString::fromUtf8(b);

    QStringList ordered;
    QSqlQuery q = conn().exec("SELECT v FROM s ORDER BY v, k");
    while (q.next())
        ordered << q.value(0).toString();
    EXPECT_EQ(ordered, expected);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM s WHERE v < ?", {"a"}).toInt(), expected.indexOf("a"));
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM s WHERE v > ?", {"01"}).toInt(),
              expected.size() - 1 - expected.indexOf("01"));
    EXPECT_EQ(conn().scalar("SELECT MIN(v) FROM s WHERE v <> ''").toString(), expected.at(1));
    EXPECT_EQ(conn().scalar("SELECT MAX(v) FROM s").toString(), expected.last());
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
