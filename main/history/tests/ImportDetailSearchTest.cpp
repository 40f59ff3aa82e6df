/*
 * Tests how a DetailSearch becomes a detail query's text and which rows it finds, sorting a query
 * by a grid column, the ImportDetailModel over a query, and the fixed-width listing of an import's
 * details. The fixture seeds five rows over imports 1 and 2. One row is voided with AbsRefID 0,
 * and the names are chosen to test prefixes, apostrophes, the "_" wildcard and truncation.
 * details() maps a query's rows to their DetailIDs in query order, so each case checks both which
 * rows are found and their order.
 */
#include "main/history/ImportDetailSearch.h"
#include "main/history/tests/HistoryFixture.h"
#include "platform/error/AppError.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::history;

namespace {

class ImportDetailSearchTest : public quendle::history::testing::HistoryDb {
protected:
    void SetUp() override
    {
        HistoryDb::SetUp();
        const struct {
            int detail;
            int absRef;
            const char* patient;
            const char* name;
            const char* abstractor;
            int importId;
        } rows[] = {{1, 501, "17", "O'BRIEN, ANN", "ABC", 1},
                    {2, 502, "18", "SMITH, JOHN", "", 1},
                    {3, 0, "VOID", "SMITHERS, A", "XYZ", 2},
                    {4, 504, "19", "BROWN, ALEXANDRA ELIZABETH", "ABC", 2},
                    {5, 505, "20", "SMIT_H", "ABC", 2}};
        for (const auto& r : rows)
            conn().execute("INSERT INTO ImportDetail (AbsRefID, PatientID, NameX, Abstractor, DxDate, Status, Score, "
                           "Projects, ImportID, DetailID, MedRefID, Status2) VALUES (?, ?, ?, ?, '20040101', 99, 7, "
                           "'1', ?, ?, NULL, 1)",
                           {r.absRef, r.patient, r.name, r.abstractor, r.importId, r.detail});
    }
    QList<qint64> details(const DetailQuery& q)
    {
        const report::DataTable rows = loadDetailRows(conn(), q);
        QList<qint64> out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, "DetailID").toLongLong();
        return out;
    }
};

TEST_P(ImportDetailSearchTest, SearchesOfEachForm)
{
    using K = DetailSearch::Kind;
    // Equal on NameX matches a prefix, and the column name's case is ignored. "SMIT_" also finds
    // SMITH and SMITHERS because "_" matches any character. Number columns match exactly. The name
    // range orders by name, so BROWN (4) comes before O'BRIEN (1). The quoted injection text
    // matches no name.
    const struct {
        DetailSearch search;
        QList<qint64> found;
    } cases[] = {
        {{K::All, "", "", ""}, {1, 2, 3, 4, 5}},
        // The name is a prefix; an apostrophe is a plain character; "_" is a wildcard.
        {{K::Equal, "NameX", "O'BR", ""}, {1}},
        {{K::Equal, "namex", "SMIT", ""}, {2, 3, 5}},
        {{K::Equal, "NameX", "SMIT_", ""}, {2, 3, 5}},
        {{K::Equal, "PatientID", "VOID", ""}, {3}},
        {{K::Equal, "AbsRefID", "504", ""}, {4}},
        {{K::Equal, "Abstractor", "ABC", ""}, {1, 4, 5}},
        {{K::Range, "ImportID", "2", "2"}, {3, 4, 5}},
        // A quoted range on the name, not a prefix search.
        {{K::Range, "NameX", "B", "O'BRIEN, ANN"}, {4, 1}},
        {{K::Equal, "NameX", "x' OR '1'='1", ""}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(details(buildDetailQuery(c.search)), c.found) << c.search.column.toStdString() << " "
                                                                 << c.search.value.toStdString();
    // The criteria as the search reads them, as shown above the grid.
    const struct {
        DetailSearch search;
        const char* text;
    } texts[] = {
        {{K::Equal, "NameX", "SMI", ""}, " WHERE NameX Like  ('SMI%') ORDER BY NameX;"},
        {{K::Equal, "PatientID", "VOID", ""}, " WHERE PatientID = 'VOID' ORDER BY PatientID;"},
        {{K::Equal, "AbsRefID", "504", ""}, " WHERE AbsRefID = 504 ORDER BY AbsRefID;"},
        {{K::Range, "NameX", "B", "O'BRIEN"}, " WHERE NameX BETWEEN 'B' AND 'O'BRIEN' ORDER BY NameX;"},
        {{K::Range, "Status", "1", "99"}, " WHERE Status BETWEEN 1 AND 99 ORDER BY Status;"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(buildDetailQuery(t.search).text, t.text);
    // A sort by a grid column keeps the criteria up to the order and drops the closing ";".
    EXPECT_EQ(sortedBy(buildDetailQuery({K::Equal, "NameX", "SMI", ""}), "Score").text,
              " WHERE NameX Like  ('SMI%') ORDER BY Score");
    // Only the detail columns; numbers only in number columns.
    EXPECT_THROW(buildDetailQuery({K::Equal, "NameX = NameX OR 1", "1", ""}), AppError);
    EXPECT_THROW(buildDetailQuery({K::Equal, "AbsRefID", "1 OR 1=1", ""}), AppError);
    EXPECT_THROW(sortedBy(DetailQuery{}, "DetailID; DROP TABLE ImportDetail"), AppError);
    // Sorted by AbsRefID, 501, 504 and 505 give DetailIDs 1, 4, 5.
    EXPECT_EQ(details(sortedBy(buildDetailQuery({K::Equal, "Abstractor", "ABC", ""}), "AbsRefID")),
              (QList<qint64>{1, 4, 5}));
    EXPECT_EQ(details(importDetailOf(1)), (QList<qint64>{1, 2}));
}

TEST_P(ImportDetailSearchTest, LazyModel)
{
    // In NameX order, "SMITH, JOHN" comes before "SMITHERS, A" because "," sorts before "E", so
    // row 0 is AbsRefID 502. Values display with leading spaces, and a null as one space.
    ImportDetailModel model(conn(), buildDetailQuery({DetailSearch::Kind::Equal, "NameX", "SMIT", ""}));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 12);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "NameX");
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "  502");
    EXPECT_EQ(model.data(model.index(0, 10)).toString(), " "); // Null MedRefID
    // Sorting on column 0 re-reads the rows ordered by AbsRefID, so the voided 0 comes first.
    model.sort(0);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "  0");
    EXPECT_EQ(model.query().text, " WHERE NameX Like  ('SMIT%') ORDER BY AbsRefID");
}

TEST_P(ImportDetailSearchTest, Listing)
{
    QStringList lines;
    importDetailListing(loadDetailRows(conn(), importDetailOf(1)), QDate(2026, 3, 4), lines);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QString(30, ' ') + "Import Detail Report");
    EXPECT_EQ(lines[1], QString(45, ' ') + "03/04/2026");
    EXPECT_EQ(lines[3].size(), 105);
    EXPECT_EQ(lines[4], QString("      501") + "         17" + "  " + "O'BRIEN, ANN        " + "ABC       " + "20040101" +
                            "      99" + "      7" + "         1" + "         1" + "         1");
    // Row 2's empty Abstractor fills ten spaces at offset 42 = 9+11+2+20.
    EXPECT_EQ(lines[5].mid(42, 10), QString(10, ' '));
    // A long name is cut; an empty import stops after the header.
    importDetailListing(loadDetailRows(conn(), importDetailOf(2)), QDate(2026, 3, 4), lines);
    EXPECT_EQ(lines[5].mid(22, 20), "BROWN, ALEXANDRA ELI");
    // An import with no rows throws after the four header lines.
    EXPECT_THROW(importDetailListing(loadDetailRows(conn(), importDetailOf(9)), QDate(2026, 3, 4), lines), AppError);
    EXPECT_EQ(lines.size(), 4);
    // A value wider than its column stops the listing at that row.
    conn().execute("UPDATE ImportDetail SET Projects = '12345678901' WHERE DetailID = 2");
    EXPECT_THROW(importDetailListing(loadDetailRows(conn(), importDetailOf(1)), QDate(2026, 3, 4), lines), AppError);
    EXPECT_EQ(lines.size(), 5);
}

} // namespace

QUENDLE_DB_TEST(ImportDetailSearchTest);
