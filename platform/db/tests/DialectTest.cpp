/*
 * Checks the SQL fragments that Dialect builds by running them on a live database, plus one plain
 * check of the LIKE escaping helpers. DialectDb fills a one-column table words in SetUp. Its
 * select helper splices a Dialect-built WHERE fragment into a query ordered by w and binds the
 * parameters, so a test compares the rows that match. The other tests make their own small tables
 * through conn() and read single values back with scalar or count.
 */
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
    // Each of %, _ and the backslash gains a backslash in front of it, so 50%_a\b becomes
    // 50\%\_a\\b. A quote is left as it is, as likeContains shows, because the tests bind these
    // values rather than splicing them into SQL.
    EXPECT_EQ(Dialect::escapeLike("50%_a\\b"), "50\\%\\_a\\\\b");
    EXPECT_EQ(Dialect::likeContains("o'n"), "%o'n%");
}

class DialectDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Seven rows that tell case apart (Smith, SMITHSON) and show a quote (o'neil). They also
        // set a literal % or _ against a character the wildcard would accept: 100% against 100x,
        // and a_b against axb.
        conn().execute("CREATE TABLE words (w VARCHAR(40))");
        for (const char* w : {"Smith", "SMITHSON", "o'neil", "100%", "100x", "a_b", "axb"})
            conn().execute("INSERT INTO words VALUES (?)", {w});
    }
    // Returns the matching w values in ORDER BY w order. The where text is spliced in as raw SQL,
    // so its ? marks must match params in count and order.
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
    // The prefix smith% matches both Smith and SMITHSON whatever their case. SMITHSON comes first
    // because ORDER BY w puts the uppercase M below the lowercase m, by byte order.
    EXPECT_EQ(select(d.likeInsensitive("w"), {Dialect::likePrefix("smith")}), QStringList({"SMITHSON", "Smith"}));
    // Equality ignores case but not length: SMITH meets Smith only, not SMITHSON.
    EXPECT_EQ(select(d.equalsInsensitive("w"), {"SMITH"}), QStringList({"Smith"}));
    // A contains-match on an uppercase fragment that holds a quote still finds o'neil.
    EXPECT_EQ(select(d.likeInsensitive("w"), {Dialect::likeContains("'NE")}), QStringList({"o'neil"}));
}

TEST_P(DialectDb, WildcardsInValuesAreLiteral)
{
    const Dialect& d = conn().dialect();
    // The escaped % keeps the pattern to a literal 0% inside the text. Unescaped, %0%% would match
    // anything containing a 0, so 100x would match as well.
    EXPECT_EQ(select(d.likeInsensitive("w"), {Dialect::likeContains("0%")}), QStringList({"100%"}));
    // The escaped _ in the same way keeps axb out. Unescaped, %a_% would match both a_b and axb.
    EXPECT_EQ(select(d.likeInsensitive("w"), {Dialect::likeContains("a_")}), QStringList({"a_b"}));
}

TEST_P(DialectDb, SubstringConcatLimitAndToday)
{
    const Dialect& d = conn().dialect();
    // substring takes a 1-based start and a length: from 2, three characters of 'abcdef' give bcd.
    EXPECT_EQ(conn().scalar("SELECT " + d.substring("'abcdef'", "2", "3")).toString(), "bcd");
    // concat mixes literals with a bound ? mark; the c bound to the mark comes last.
    EXPECT_EQ(conn().scalar("SELECT " + d.concat({"'a'", "'b'", "?"}), {"c"}).toString(), "abc");
    // limit wraps a whole SELECT, so count sees 2 of the 7 rows.
    EXPECT_EQ(conn().count(d.limit("SELECT w FROM words ORDER BY w", 2)), 2);
    // The server's date, as eight digits, is compared with the client's date, so the test takes
    // both to be on the same day.
    EXPECT_EQ(conn().scalar("SELECT " + d.todayText()).toString(), QDate::currentDate().toString("yyyyMMdd"));
    EXPECT_EQ(conn().scalar("SELECT " + d.castText("12")).toString(), "12");
}

TEST_P(DialectDb, InsertIgnoreAndNullSafeEquals)
{
    const Dialect& d = conn().dialect();
    conn().execute("CREATE TABLE k (name VARCHAR(10) PRIMARY KEY, v INTEGER)");
    // The insert built here skips a row whose name key already exists. The second execute
    // therefore neither fails nor overwrites, and v stays 1.
    const QString ins = d.insertIgnore("k", {"name", "v"}, {"name"});
    conn().execute(ins, {"a", 1});
    conn().execute(ins, {"a", 2});
    EXPECT_EQ(conn().scalar("SELECT v FROM k WHERE name = 'a'").toInt(), 1);
    conn().execute("INSERT INTO k VALUES ('n', NULL)");
    // Against NULL, nullSafeEquals matches the row whose v is null, which a plain = never does.
    EXPECT_EQ(conn().count("SELECT * FROM k WHERE " + d.nullSafeEquals("v", "NULL")), 1);
    // With 1 bound it matches only row a; the null row n is not counted.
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
    // Ascending gives the null row 2 first, then 01 (k 3) and 02 (k 1). Descending reverses the
    // two values and puts null last.
    EXPECT_EQ(keys(false), QStringList({"2", "3", "1"}));
    EXPECT_EQ(keys(true), QStringList({"1", "3", "2"}));
}

// Text orders by its bytes on both engines, whatever the server's locale: sequence numbers "01" and
// "01 ", blanks and letter case come in one order everywhere, and comparisons agree with it.
TEST_P(DialectDb, TextOrdersByItsBytesOnBothEngines)
{
    // The texts mix blanks before and after digits, upper and lower case, a hyphen, the empty text
    // and one non-ASCII letter. That letter's UTF-8 bytes sort above every ASCII byte.
    const QStringList texts{"01 ", "a", "01", "B", " 01", "", "b", "A", "Ab", "aB", "a b", "ab", "1", "0 1", "Z",
                            "z", "02", "1 ", "-1", "\u00e9"};
    conn().execute("CREATE TABLE s (k INTEGER, v VARCHAR(10))");
    for (int k = 0; k < texts.size(); ++k)
        conn().execute("INSERT INTO s VALUES (?, ?)", {k, textValue(texts[k])});
    QList<QByteArray> bytes;
    for (const QString& t : texts)
        bytes << t.toUtf8();
    // QByteArray compares byte by byte, so the empty text comes first, ' 01' before -1, 01 before
    // '01 ', and A, Ab, B and Z before a.
    std::sort(bytes.begin(), bytes.end());
    QStringList expected;
    for (const QByteArray& b : bytes)
        expected << QString::fromUtf8(b);

    QStringList ordered;
    QSqlQuery q = conn().exec("SELECT v FROM s ORDER BY v, k");
    while (q.next())
        ordered << q.value(0).toString();
    EXPECT_EQ(ordered, expected);
    // A text's index in the sorted list equals how many texts sort below it, so the count below a
    // must be its index.
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM s WHERE v < ?", {"a"}).toInt(), expected.indexOf("a"));
    // The texts above 01 are all those after its index.
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM s WHERE v > ?", {"01"}).toInt(),
              expected.size() - 1 - expected.indexOf("01"));
    // With the empty text left out, the smallest value is the one sorted right after it.
    EXPECT_EQ(conn().scalar("SELECT MIN(v) FROM s WHERE v <> ''").toString(), expected.at(1));
    // The non-ASCII text is last by bytes, so it is the maximum.
    EXPECT_EQ(conn().scalar("SELECT MAX(v) FROM s").toString(), expected.last());
}

// Null, the empty text and blanks are one blank value on both engines; anything else is not.
TEST_P(DialectDb, BlankMeansNullEmptyOrBlanks)
{
    conn().execute("CREATE TABLE b (k INTEGER, v VARCHAR(4))");
    // k runs from 0 to 6 over null, the empty text, one blank, three blanks, and three texts that
    // hold something other than blanks.
    const QVariantList values{QVariant(),   QString(""),   QString(" "),  QString("   "),
                              QString("0"), QString(" 0"), QString("x  ")};
    for (int k = 0; k < values.size(); ++k)
        conn().execute("INSERT INTO b VALUES (?, ?)", {k, values[k]});
    QList<int> blank, notBlank;
    QSqlQuery q = conn().exec("SELECT k FROM b WHERE " + Dialect::isBlank("v") + " ORDER BY k");
    while (q.next())
        blank << q.value(0).toInt();
    // Row 0 lands in the blank list, so isBlank gives true for null rather than unknown. Its NOT
    // therefore leaves exactly rows 4 to 6, with no row lost to a null result.
    QSqlQuery n = conn().exec("SELECT k FROM b WHERE NOT (" + Dialect::isBlank("v") + ") ORDER BY k");
    while (n.next())
        notBlank << n.value(0).toInt();
    EXPECT_EQ(blank, QList<int>({0, 1, 2, 3}));
    EXPECT_EQ(notBlank, QList<int>({4, 5, 6}));
}

// Codes that differ only in leading zeros (or the blanks around them) meet, in SQL and in hand
// alike; a code of zeros stays "0", apart from the empty code.
TEST_P(DialectDb, CodesMeetWithoutTheirLeadingZeros)
{
    // stored is bound as the column value. expected is what both the SQL fragment and
    // codeWithoutLeadingZeros must give; a null QVariant stands for SQL null.
    struct Case {
        QVariant stored;
        QVariant expected;
    } cases[] = {
        {"0000000101", "101"},
        {"101", "101"},
        {"000000000000101", "101"},
        {" 0101 ", "101"},
        {"1010", "1010"},
        {"000", "0"},
        {"0", "0"},
        {"", ""},
        {"   ", ""},
        {QVariant(), QVariant()},
        {"0A1", "A1"},
        {"10 0", "10 0"},
    };
    conn().execute("CREATE TABLE c (k INTEGER, v VARCHAR(20))");
    for (int k = 0; k < int(std::size(cases)); ++k)
        conn().execute("INSERT INTO c VALUES (?, ?)", {k, cases[k].stored});
    // Blanks around the code go first, then the leading zeros: ' 0101 ' gives 101 and 000 keeps a
    // single 0. Blanks alone give the empty text, and what follows the zeros is kept as it is: 0A1
    // gives A1 and '10 0' stays unchanged.
    QSqlQuery q = conn().exec("SELECT k, " + Dialect::withoutLeadingZeros("v") + " FROM c ORDER BY k");
    for (const Case& c : cases) {
        ASSERT_TRUE(q.next());
        // Null is checked apart from the text, because toString turns null into the empty text and
        // would hide the difference.
        EXPECT_EQ(q.value(1).isNull(), c.expected.isNull()) << c.stored.toString().toStdString();
        EXPECT_EQ(q.value(1).toString(), c.expected.toString()) << c.stored.toString().toStdString();
        // codeWithoutLeadingZeros takes a QString, so only the stored texts are checked against
        // it.
        if (!c.stored.isNull()) {
            EXPECT_EQ(Dialect::codeWithoutLeadingZeros(c.stored.toString()), c.expected.toString());
        }
    }
    // Bound against the stored forms: the three forms of one facility are one.
    EXPECT_EQ(conn().count("SELECT k FROM c WHERE " + Dialect::withoutLeadingZeros("v") + " = ?",
                           {Dialect::codeWithoutLeadingZeros("00101")}),
              4);
}

TEST_P(DialectDb, TimestampsRoundTrip)
{
    // expandSchema replaces @TIMESTAMP@ with the timestamp type of the connection's engine.
    conn().execute(conn().dialect().expandSchema("CREATE TABLE t (at @TIMESTAMP@)"));
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    // The QDateTime goes through timestampValue before binding; reading the column back must give
    // the same second.
    conn().execute("INSERT INTO t VALUES (?)", {conn().dialect().timestampValue(when)});
    EXPECT_EQ(conn().scalar("SELECT at FROM t").toDateTime(), when);
    // dateText renders the stored timestamp as yyyyMMdd, here 20260304.
    EXPECT_EQ(conn().scalar("SELECT " + conn().dialect().dateText("at") + " FROM t").toString(), "20260304");
}

QUENDLE_DB_TEST(DialectDb);
