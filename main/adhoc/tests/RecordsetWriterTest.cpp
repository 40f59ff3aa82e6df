/*
 * Tests bxRecordset::SaveToFile for each save layout (delimited, fixed columns, NAACCR and XML),
 * along with the SeedColumns and SortColumnsByStart helpers. Each test builds an in-memory
 * recordset from field names and rows, writes it into a temporary folder, and compares the bytes
 * read back. Positions are 1-based text columns, and lines end in CRLF. Bad positions, unknown
 * NAACCR items and unwritable paths throw AppError, and the tests check that such failures create
 * no file or leave the old one untouched.
 */
#include "main/adhoc/RecordsetWriter.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/error/AppError.h"
#include "testsupport/DeliveredLayout.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::adhoc;

namespace {

// Builds a recordset straight from values, so no database is needed.
db::Recordset rows(QStringList fields, QVector<QVector<QVariant>> values)
{
    return db::Recordset::fromRows(std::move(fields), std::move(values));
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Built on first use and shared by every test that needs field positions.
const dataobjects::NAACCRInfo& layout()
{
    static const dataobjects::NAACCRInfo info = testsupport::deliveredLayout();
    return info;
}

// Each test gets a fresh temporary folder, removed when the fixture ends.
class Writer : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(Writer, DelimitedLinesJoinValuesWithTheWholeDelimiter)
{
    struct Case {
        const char* delimiter;
        QByteArray expected;
    } cases[] = {
        {",", "1,Smith,\r\n2,Jones,x\r\n"},
        {"", "1Smith\r\n2Jonesx\r\n"},
        {"||", "1||Smith||\r\n2||Jones||x\r\n"},
    };
    // A Null value writes nothing between its delimiters. An empty delimiter joins values
    // directly. "||" is written whole between values.
    for (const Case& c : cases) {
        bxRecordset rs;
        rs.setRecordset(rows({"ID", "NAME", "NOTE"}, {{1, "Smith", QVariant()}, {2, "Jones", "x"}}));
        rs.SaveToFile(path("d.txt"), int(SaveLayout::Delimited), QString::fromLatin1(c.delimiter));
        EXPECT_EQ(readAll(path("d.txt")), c.expected) << c.delimiter;
    }
}

TEST_F(Writer, TextLayoutsOfAnEmptyResultMakeAnEmptyFile)
{
    for (SaveLayout l : {SaveLayout::Delimited, SaveLayout::FixedColumns, SaveLayout::NAACCR}) {
        bxRecordset rs;
        rs.setRecordset(rows({"LastName"}, {}));
        const QString file = path(QStringLiteral("e%1.txt").arg(int(l)));
        // A valid record type and column entry are passed, so only the empty recordset decides the
        // outcome.
        rs.SaveToFile(file, int(l), QStringLiteral("A"), {{"LastName", "1", "5"}}, &layout());
        EXPECT_EQ(readAll(file), QByteArray()) << int(l);
    }
}

TEST_F(Writer, FixedColumnsCutLongValuesAndLeaveNullsBlank)
{
    bxRecordset rs;
    rs.setRecordset(rows({"A", "B"}, {{"abcdef", QVariant()}, {"x", "yz"}}));
    // Row 2 traced through: "x" at column 1, blanks to column 4, "yz" at columns 5–6, then one
    // blank, for 5 + 2 = 7 characters. Row 1 cuts "abcdef" to width 3 and leaves B blank for its
    // Null.
    rs.SaveToFile(path("f.txt"), int(SaveLayout::FixedColumns), {}, {{"A", "1", "3"}, {"B", "5", "2"}});
    // The line is start + width of the last field long: one more than its end column.
    EXPECT_EQ(readAll(path("f.txt")), QByteArray("abc    \r\nx   yz \r\n"));
}

TEST_F(Writer, FixedColumnsPairEditedRowsWithFieldsByName)
{
    // The grid was sorted by start after an edit: B now stands first.
    bxRecordset rs;
    // The entries list B before A, yet "bb" lands at column 1 and "aa" at column 4. This shows
    // entries are matched to fields by name, not by order.
    rs.setRecordset(rows({"A", "B"}, {{"aa", "bb"}}));
    rs.SaveToFile(path("f.txt"), int(SaveLayout::FixedColumns), {}, {{"B", "1", "2"}, {"A", "4", "2"}});
    EXPECT_EQ(readAll(path("f.txt")), QByteArray("bb aa \r\n"));
}

TEST_F(Writer, FixedColumnsRefuseUnreadablePositionsAndWriteNothing)
{
    // An empty start, a non-numeric start, a start of zero and a negative width are each refused
    // before any file is created.
    for (const ColumnDef& bad : {ColumnDef{"A", "", "2"}, ColumnDef{"A", "x", "2"}, ColumnDef{"A", "0", "2"},
                                 ColumnDef{"A", "1", "-1"}}) {
        bxRecordset rs;
        rs.setRecordset(rows({"A"}, {{"aa"}}));
        EXPECT_THROW(rs.SaveToFile(path("bad.txt"), int(SaveLayout::FixedColumns), {}, {bad}), AppError);
        EXPECT_FALSE(QFile::exists(path("bad.txt")));
    }
}

TEST(SeedColumns, FollowEachOtherAndStopAt256)
{
    // LastName's width comes from the layout. The 300-character value is capped at 256. The value
    // 7 gives width 1, its text length. Each start is the previous start plus the previous width.
    const auto rs = rows({"LastName", "Wide", "N"}, {{"Smith", QString(300, u'w'), 7}});
    const auto columns = SeedColumns(rs, &layout());
    ASSERT_EQ(columns.size(), 3u);
    const int nameLength = layout().FieldLength(layout().IndexOfField("LastName"));
    EXPECT_EQ(columns[0].start, "1");
    EXPECT_EQ(columns[0].width, QString::number(nameLength));
    EXPECT_EQ(columns[1].start, QString::number(1 + nameLength));
    EXPECT_EQ(columns[1].width, "256");
    EXPECT_EQ(columns[2].start, QString::number(1 + nameLength + 256));
    EXPECT_EQ(columns[2].width, "1");
}

TEST(SeedColumns, RefuseLinesBeyondTheLongestLine)
{
    QStringList fields;
    QVector<QVariant> row;
    // 130 columns of 256 characters make 33,280, more than SeedColumns accepts for one line. With
    // no layout given, widths come from the values alone.
    for (int i = 0; i < 130; ++i) {
        fields << QStringLiteral("F%1").arg(i);
        row << QString(256, u'v');
    }
    EXPECT_THROW(SeedColumns(rows(fields, {row}), nullptr), AppError);
}

TEST(SortColumnsByStart, SortsNumericallyWithUnreadableStartsLast)
{
    // Compared as numbers, 9 < 10 < 100, whereas text order would put "100" before "9". The
    // unreadable empty start goes last.
    std::vector<ColumnDef> columns{{"A", "10", "1"}, {"B", "", "1"}, {"C", "9", "1"}, {"D", "100", "1"}};
    SortColumnsByStart(columns);
    QStringList order;
    for (const auto& c : columns)
        order << c.fieldName;
    EXPECT_EQ(order, QStringList({"C", "A", "D", "B"}));
}

TEST_F(Writer, NAACCRRecordsPlaceEachFieldAtItsColumn)
{
    const int index = layout().IndexOfField("LastName");
    const int start = layout().FieldStart(index);
    bxRecordset rs;
    rs.setRecordset(rows({"LastName"}, {{"Smith"}, {QVariant()}}));
    rs.SaveToFile(path("n.txt"), int(SaveLayout::NAACCR), "A", {}, &layout());
    // Splitting on LF gives the two records plus an empty piece after the last line break.
    const QList<QByteArray> lines = readAll(path("n.txt")).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].size(), layout().RecordLengthA() + 1); // with the CR
    // Field starts are 1-based, hence start − 1 for mid.
    EXPECT_EQ(lines[0].mid(start - 1, 5), "Smith");
    // A Null value leaves the field blank across the whole record.
    EXPECT_EQ(lines[1].trimmed(), QByteArray());
}

TEST_F(Writer, NAACCRRecordTypesAreCaseSensitiveAndOthersWriteNothing)
{
    // Lowercase "a", an empty type and "X" are not accepted, so nothing is written.
    for (const char* type : {"a", "", "X"}) {
        bxRecordset rs;
        rs.setRecordset(rows({"LastName"}, {{"Smith"}}));
        rs.SaveToFile(path("t.txt"), int(SaveLayout::NAACCR), QString::fromLatin1(type), {}, &layout());
        EXPECT_FALSE(QFile::exists(path("t.txt"))) << type;
    }
}

TEST_F(Writer, NAACCRFieldThatIsNoItemFailsAndKeepsTheOldFile)
{
    {
        // Holds known content, so the test can show that a failed NAACCR save leaves the existing
        // file as it was.
        QFile old(path("n.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    bxRecordset rs;
    rs.setRecordset(rows({"LastName", "NotAnItem"}, {{"Smith", "x"}}));
    try {
        rs.SaveToFile(path("n.txt"), int(SaveLayout::NAACCR), "A", {}, &layout());
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.description(), QString::fromUtf16(kNAACCRSaveError));
    }
    EXPECT_EQ(readAll(path("n.txt")), "old");
}

TEST_F(Writer, XmlHoldsTheSchemaAndOneRowElementPerRow)
{
    bxRecordset rs;
    // The space in "Last Name" keeps the value in attribute c1, with the real name in rs:name. The
    // & is escaped, and a Null value omits its attribute altogether.
    rs.setRecordset(rows({"ID", "Last Name"}, {{qint64(1), "O'Hara & Sons"}, {qint64(2), QVariant()}}));
    rs.SaveToFile(path("x.xml"), int(SaveLayout::XML), {});
    const QString xml = QString::fromUtf8(readAll(path("x.xml")));
    EXPECT_TRUE(xml.contains("xmlns:rs=\"urn:schemas-microsoft-com:rowset\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("rs:name=\"Last Name\""));
    EXPECT_TRUE(xml.contains("dt:type=\"i8\""));
    EXPECT_TRUE(xml.contains("<z:row ID=\"1\" c1=\"O'Hara &amp; Sons\"/>"));
    EXPECT_TRUE(xml.contains("<z:row ID=\"2\"/>"));

    // An empty recordset still writes the schema, just with no row elements.
    rs.setRecordset(rows({"ID"}, {}));
    rs.SaveToFile(path("x.xml"), int(SaveLayout::XML), {});
    const QString empty = QString::fromUtf8(readAll(path("x.xml")));
    EXPECT_TRUE(empty.contains("s:Schema"));
    EXPECT_FALSE(empty.contains("z:row"));
}

TEST_F(Writer, AFileThatCannotBeWrittenIsReported)
{
    bxRecordset rs;
    rs.setRecordset(rows({"A"}, {{"a"}}));
    EXPECT_THROW(rs.SaveToFile(path("missing/folder/d.txt"), int(SaveLayout::Delimited), ","), AppError);
    // Layouts the writer does not know write nothing and say nothing.
    EXPECT_NO_THROW(rs.SaveToFile(path("u.txt"), 7, ","));
    EXPECT_FALSE(QFile::exists(path("u.txt")));
}
