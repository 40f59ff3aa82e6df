/*
 * Tests the pending list, and each case runs for every database engine registered by
 * QUENDLE_DB_TEST. Abstracts are seeded with different statuses, projects and names. The tests
 * then check the row order, columns, widths, colours, tooltips, filters, header sorting and paging
 * of PendingListModel after LoadPendingAbstracts. They also check the error messages for bad
 * columns and projects, plus the project chooser, CheckAbstractPending and the write-back of
 * column widths. A second fixture checks the delivered schema's list columns against the delivered
 * layout.
 */
#include "main/pending/PendingList.h"

#include "PendingFixture.h"

using namespace quendle;
using namespace quendle::pending;

namespace {

class PendingListTest : public testkit::PendingDb {
protected:
    void SetUp() override
    {
        PendingDb::SetUp();
        // pendingFilter is shared state, so it is cleared here and in TearDown to stop one test's
        // filter hiding rows in another.
        pendingFilter() = {};
        addAbstract(11, 99, 0, "SMITH,ANN", "20050612");
        addAbstract(12, 102, 8, "ADAMS,BOB", "19991201");
        addAbstract(13, 102, 0, "JONES,CAL", "20010101");  // filed: not listed
        addAbstract(14, 99, 9, "smith,dan", "20101010");
        // This abstract belongs to project 2 only, so loading project 1 skips it.
        addAbstract(15, 103, 10, "BAKER,EVE", "20050101", {2});
        addAbstract(16, 99, 3, "CLARK,FAY", "20070707");
        // Only 16 has a HeldFor value, so only its HeldFor cell is non-empty.
        conn().execute("UPDATE ABSTRACTS SET HeldFor = 'XY' WHERE AbsRefID = 16");
    }
    void TearDown() override
    {
        pendingFilter() = {};
        PendingDb::TearDown();
    }
    int load(PendingListModel& list, int project = 1)
    {
        // Loads the given project, 1 by default, and returns the number of rows read.
        return LoadPendingAbstracts(list, sharedConn(), project, layout.get(), *prompts);
    }
    QStringList keys(const PendingListModel& list)
    {
        QStringList out;
        // Column 0 holds the abstract key.
        for (int r = 0; r < list.rowCount(); ++r)
            out << list.cell(r, 0);
        return out;
    }
};

TEST_P(PendingListTest, ListsTheProjectsPendingAbstractsInTheDefaultOrder)
{
    PendingListModel list;
    // Four rows: 11, 12, 14 and 16.
    EXPECT_EQ(load(list), 4);
    // Default sort NAMEX ascending, letter case ignored; 13 is filed, 15 another project.
    EXPECT_EQ(keys(list), QStringList({"12", "16", "11", "14"}));
    // Columns: key, status, NAMEX, DxDate stored (hidden) and shown, HeldFor.
    EXPECT_EQ(list.columnCount(), 6);
    // The two DxDate headers are the stored copy, hidden with width 0, and the shown copy, width
    // 1300.
    EXPECT_EQ(list.headerData(3, Qt::Horizontal).toString(), "DxDate");
    EXPECT_EQ(list.headerData(4, Qt::Horizontal).toString(), "DxDate");
    EXPECT_EQ(list.columnWidth(3), 0);
    EXPECT_EQ(list.columnWidth(4), 1300);
    EXPECT_EQ(list.columnWidth(2), 1000); // ColWidth Null
    // The stored copy keeps yyyymmdd, while the shown copy is formatted mm/dd/yyyy.
    EXPECT_EQ(list.cell(0, 3), "19991201");
    EXPECT_EQ(list.cell(0, 4), "12/01/1999");
    EXPECT_EQ(list.cell(1, 5), "XY");
    // Column 1 holds Status2, which is 8 for ADAMS.
    EXPECT_EQ(list.cell(0, 1), "8");
}

TEST_P(PendingListTest, RowsAreColouredAndLabelledByTheirReason)
{
    PendingListModel list;
    load(list);
    const struct {
        qint64 key;
        QColor colour;
        QString tipStart;
    } cases[] = {
        {12, QColor(255, 0, 0), "Data Item Consolidation:      ADAMS,BOB"},
        {11, QColor(0, 0, 0), "     SMITH,ANN"},
        {14, QColor(0, 0, 255), "Duplicate abstract:      smith,dan"},
        {16, QColor(0, 0, 0), "Linkage Error:     CLARK,FAY"},
    };
    for (const auto& c : cases) {
        const int row = list.rowOf(c.key);
        ASSERT_GE(row, 0);
        // The colour is read from the NAMEX column.
        EXPECT_EQ(list.data(list.index(row, 2), Qt::ForegroundRole).value<QColor>(), c.colour) << c.key;
        EXPECT_TRUE(list.tooltipText(row).startsWith(c.tipStart)) << list.tooltipText(row).toStdString();
    }
    // The hidden stored date is left out of the tooltip; the shown one is in it.
    EXPECT_FALSE(list.tooltipText(list.rowOf(12)).contains("19991201"));
    EXPECT_TRUE(list.tooltipText(list.rowOf(12)).contains("12/01/1999"));
    // These checks cover Status2 values that no seeded row has.
    EXPECT_EQ(PendingReasonColour(10), QColor(0, 192, 0));
    EXPECT_EQ(PendingReasonColour(11), QColor(255, 0, 255));
    EXPECT_EQ(PendingReasonLabel(6), "");
}

TEST_P(PendingListTest, FiltersAreBoundAndTheYearNeedsBothBounds)
{
    const struct {
        PendingFilter filter;
        QStringList expected;
    } cases[] = {
        {{"SMITH", "", ""}, engine() == db::Engine::SQLite ? QStringList{"11", "14"} : QStringList{"11"}},
        {{"", "2005", "2007"}, {"16", "11"}},
        {{"", "2005", ""}, {"12", "16", "11", "14"}},
        {{"A%", "", ""}, {}},
        {{"x' OR '1'='1", "", ""}, {}},
        {{"", "2005' OR 'a'='a", "2007"}, {"16"}}, // compared as text, never run
    };
    for (const auto& c : cases) {
        pendingFilter() = c.filter;
        PendingListModel list;
        const int n = load(list);
        EXPECT_EQ(n, c.expected.size()) << c.filter.name.toStdString();
        EXPECT_EQ(keys(list), c.expected) << c.filter.name.toStdString();
    }
}

TEST_P(PendingListTest, TheChooserCountsIgnoreTheFilter)
{
    pendingFilter() = {"ZZZ", "", ""};
    // The ZZZ filter would hide every row, but the chooser counts are unaffected.
    const auto lines = LoadPendingProjects(conn());
    ASSERT_EQ(lines.size(), 3u); // analytic projects only
    // Breast counts 11, 12, 14 and 16, Lung counts 15, and Colon has none. Skin is left out.
    EXPECT_EQ(lines[0].text(), "Breast\t4 Abstract(s)");
    EXPECT_EQ(lines[1].text(), "Lung\t1 Abstract(s)");
    EXPECT_EQ(lines[2].text(), "Colon\t0 Abstract(s)");
    PendingListModel list;
    // Loading the list does apply the filter, so no rows are read.
    EXPECT_EQ(load(list), 0);
}

TEST_P(PendingListTest, AHeaderClickSortsInTheConfiguredOrderByTheStoredDate)
{
    PendingListModel list;
    load(list);
    list.sortByHeader(4); // the shown date: sorts by yyyymmdd, descending as configured
    // Descending by stored date: 14 (2010), 16 (2007), 11 (2005), 12 (1999).
    EXPECT_EQ(keys(list), QStringList({"14", "16", "11", "12"}));
    list.sortByHeader(4); // never toggles
    EXPECT_EQ(keys(list), QStringList({"14", "16", "11", "12"}));
    EXPECT_EQ(list.cell(0, 4), "10/10/2010");
}

TEST_P(PendingListTest, NoDefaultSortKeepsTheDatabaseRowsAndFewColumnsStillGiveFive)
{
    // A single column with no default sort.
    configure({{"NAMEX", 0, 0, 900}});
    PendingListModel list;
    EXPECT_EQ(load(list), 4);
    // Five columns even with one configured, and column 4 stays blank.
    EXPECT_EQ(list.columnCount(), 5);
    EXPECT_EQ(list.cell(0, 4), "");
}

TEST_P(PendingListTest, ABadConfiguredColumnIsRefusedBeforeAnySqlIsBuilt)
{
    // One name is of a column that does not exist, the other carries a SQL statement.
    for (const QString& field : {QString("NoSuchColumn"), QString("NAMEX; DROP TABLE PATIENTS")}) {
        configure({{field, 0, 0, 900}});
        prompts->clear();
        PendingListModel list;
        EXPECT_EQ(load(list), 0);
        // Exactly one message, and nothing is loaded.
        ASSERT_EQ(prompts->messages().size(), 1u);
        EXPECT_TRUE(prompts->lastMessage().text().startsWith("Error encounered in LoadPendingAbstracts.\nError: "));
        // The DROP text never ran.
        EXPECT_TRUE(conn().tableExists("PATIENTS"));
    }
}

TEST_P(PendingListTest, AnUnknownProjectIsReported)
{
    PendingListModel list;
    // Project 7 is not in PROJECTS.
    EXPECT_EQ(load(list, 7), 0);
    EXPECT_EQ(prompts->lastMessage().text(), "Unable to identify project.  Pending load is terminated.");
}

TEST_P(PendingListTest, PaintPendingKeepsAStatus2ColumnInStep)
{
    // With Status2 configured, it becomes list column 3.
    configure({{"NAMEX", -1, 0, 900}, {"Status2", 0, 0, 500}});
    PendingListModel list;
    load(list);
    const int row = list.rowOf(11);
    // Painting status 8 updates column 1, the Status2 column and the colour, which turns red as
    // for ADAMS.
    list.paintPending(row, 8);
    EXPECT_EQ(list.cell(row, 1), "8");
    EXPECT_EQ(list.cell(row, 3), "8");
    EXPECT_EQ(list.data(list.index(row, 2), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
}

TEST_P(PendingListTest, CheckAbstractPendingAnswersWithThePartsTexts)
{
    // status2 is an output, and CheckAbstractPending sets it only for a pending abstract.
    int status2 = -1;
    EXPECT_TRUE(CheckAbstractPending(conn(), 12, status2, *prompts));
    EXPECT_EQ(status2, 8);
    EXPECT_TRUE(CheckAbstractPending(conn(), 11, status2, *prompts));
    EXPECT_EQ(status2, 0);
    // Abstract 13 is filed.
    EXPECT_FALSE(CheckAbstractPending(conn(), 13, status2, *prompts));
    EXPECT_EQ(prompts->lastMessage().text(), "Selected abstract has already been disposed by another user.");
    EXPECT_EQ(prompts->lastMessage().title(), "Abstract Not Pending");
    // No abstract has id 99.
    EXPECT_FALSE(CheckAbstractPending(conn(), 99, status2, *prompts));
    EXPECT_EQ(prompts->lastMessage().text(), "Unable to find Abstract ID 99.");
    EXPECT_EQ(prompts->lastMessage().title(), "Lock Abstract");
}

TEST_P(PendingListTest, ColumnWidthsAreWrittenBackByHeader)
{
    PendingListModel list;
    load(list);
    list.setColumnWidth(2, 2222);
    list.setColumnWidth(4, 1500);
    // Widths are matched to rows by header name, so column 4 writes DxDate.
    SavePListColumnWidths(conn(), list);
    EXPECT_EQ(value("SELECT ColWidth FROM tblPlistFields WHERE FieldName = 'NAMEX'").toInt(), 2222);
    EXPECT_EQ(value("SELECT ColWidth FROM tblPlistFields WHERE FieldName = 'DxDate'").toInt(), 1500);
    PendingListModel again;
    load(again);
    // A fresh load reads back the saved width.
    EXPECT_EQ(again.columnWidth(2), 2222);
}

TEST_P(PendingListTest, RowsBeyondTheFirstPageAreFetchedWhenShown)
{
    // ZED names sort after the seeded ones, so they land last.
    for (int k = 0; k < 450; ++k)
        addAbstract(1000 + k, 99, 2, QString("ZED,%1").arg(k, 3, 10, QChar('0')), "20200101");
    PendingListModel list;
    // 4 seeded rows plus 450 makes 454.
    EXPECT_EQ(load(list), 454);
    EXPECT_EQ(list.cell(453, 2), "ZED,449");
    // Removing row 0 shifts every later row up by one, including the fetched ones.
    list.removeRow(0);
    EXPECT_EQ(list.cell(0, 2), "CLARK,FAY");
    EXPECT_EQ(list.cell(452, 2), "ZED,449");
}

QUENDLE_DB_TEST(PendingListTest);

} // namespace

#include "testsupport/DeliveredLayout.h"

namespace {

// A plain database test, without the registry fixture.
class DeliveredPendingColumns : public db::testkit::DbTest {};

// The delivered list columns are columns of the delivered layout's abstract tables.
TEST_P(DeliveredPendingColumns, NameColumnsOfTheAbstractTables)
{
    // Uses the delivered schema and its rows instead of configure.
    setup::applySchema(conn(), "main.sql");
    setup::applySchema(conn(), "main-rows.sql");
    const auto layout = testsupport::deliveredLayout();
    dataobjects::createCaseTables(conn(), layout);
    // The columns come from the delivered tblPlistFields rows, checked against the delivered
    // layout.
    const auto columns = LoadListColumns(conn(), &layout);
    ASSERT_GE(columns.size(), 6u);
    EXPECT_EQ(columns[2].header, "NAMEX");
    EXPECT_TRUE(columns[2].defaultSort);
}

QUENDLE_DB_TEST(DeliveredPendingColumns);

} // namespace
