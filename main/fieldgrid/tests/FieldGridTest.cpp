/*
 * Checks FieldGrid as a plain object without a view: resizing, range errors and their numbers, how
 * a new current row or column resets the selection, adding and removing rows, top-row limits and
 * row positions from the known height, column positions, colour fallback, sorting, finding rows,
 * and how observer notices gather while redraw is off. Each test builds its own grid. errorNumber
 * turns a raised AppError into its number, so table-driven cases can compare it, with 0 for no
 * error.
 */
#include "main/fieldgrid/FieldGrid.h"
#include "platform/error/AppError.h"
#include "testsupport/ExpectAppError.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::core;

namespace {

int errorNumber(const std::function<void()>& f)
{
    return testsupport::appErrorNumber(f);
}

// Column 0 of each row holds that row's own number, header included, so scrolled positions can be
// read back from the text.
FieldGrid numbered(int rows, int cols = 2)
{
    FieldGrid g("g", rows, cols, 1, 1);
    for (int r = 0; r < rows; ++r)
        g.setText(r, 0, QString::number(r));
    return g;
}

} // namespace

TEST(FieldGrid, ResizingKeepsTextsAndEmptiesNewCells)
{
    FieldGrid g("g", 3, 3);
    g.setText(1, 1, "a");
    g.setText(2, 2, "b");
    g.setCols(2);
    g.setRows(5);
    EXPECT_EQ(g.text(1, 1), "a");
    EXPECT_EQ(g.text(4, 1), "");
    g.setCols(3);
    EXPECT_EQ(g.text(2, 2), ""); // a dropped column comes back empty
    // Shrinking to one row keeps the single fixed row and pulls the current row back to 0.
    g.setRows(1);
    EXPECT_EQ(g.rows(), 1);
    EXPECT_EQ(g.fixedRows(), 1);
    EXPECT_EQ(g.row(), 0);
}

TEST(FieldGrid, OutOfRangeRaisesTheGridErrors)
{
    FieldGrid g("g", 3, 2);
    struct Case {
        const char* what;
        std::function<void()> f;
        int number;
    };
    // Text access outside the grid raises 381, bad row values 30009 and bad column values 30010;
    // row 0 is fixed, so it cannot be the top row, and four fixed rows exceed the three rows.
    const Case cases[] = {
        {"text row", [&] { (void)g.text(3, 0); }, 381},
        {"text col", [&] { g.setText(0, -1, "x"); }, 381},
        {"row", [&] { g.setRow(3); }, 30009},
        {"col", [&] { g.setCol(2); }, 30010},
        {"fixed rows", [&] { g.setFixedRows(4); }, 30009},
        {"top row fixed", [&] { g.setTopRow(0); }, 30009},
        {"width", [&] { g.setColWidth(5, 10); }, 30010},
        {"in range", [&] { g.setRow(2); }, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorNumber(c.f), c.number) << c.what;
}

TEST(FieldGrid, SettingRowOrColResetsTheSelection)
{
    FieldGrid g("g", 5, 3);
    g.setRow(1);
    g.setRowSel(4);
    g.setColSel(2);
    EXPECT_EQ(g.rowSel(), 4);
    // Moving the current row and column collapses rowSel and colSel onto them.
    g.setRow(2);
    g.setCol(1);
    EXPECT_EQ(g.rowSel(), 2);
    EXPECT_EQ(g.colSel(), 1);
}

TEST(FieldGrid, AddAndRemoveRows)
{
    FieldGrid g("g", 1, 3);
    // Values past the three columns are dropped, and a short list leaves the remaining cells
    // empty.
    g.addRow({"a", "b", "c", "dropped"});
    g.addRow({"d"});
    ASSERT_EQ(g.rows(), 3);
    EXPECT_EQ(g.text(1, 2), "c");
    EXPECT_EQ(g.text(2, 0), "d");
    EXPECT_EQ(g.text(2, 1), "");
    // Each removal shifts the rows below up; after the second one only the fixed header row is
    // left.
    g.removeRow(1);
    EXPECT_EQ(g.text(1, 0), "d");
    g.removeRow(1);
    EXPECT_EQ(errorNumber([&] { g.removeRow(0); }), 30015); // the fixed row stays
}

TEST(FieldGrid, TopRowIsLimitedByTheHeight)
{
    FieldGrid g = numbered(11); // header + 10 rows of 240 twips
    EXPECT_EQ(g.maxTopRow(), 10); // no height known: any row may be on top
    g.setHeight(240 * 5);         // header + 4 rows show
    // Height 1200 shows the header plus 4 body rows, so the last top row is 11 - 4 = 7, which
    // shows rows 7 to 10.
    EXPECT_EQ(g.maxTopRow(), 7);
    g.setTopRow(7);
    EXPECT_EQ(g.topRow(), 7);
    EXPECT_EQ(errorNumber([&] { g.setTopRow(8); }), 30009);
    EXPECT_EQ(g.rowPos(0), 0);
    // Positions count from the top of the view: the header takes 0 to 240, so top row 7 starts at
    // 240 and row 9 at 240 + 2 * 240 = 720.
    EXPECT_EQ(g.rowPos(7), 240);
    EXPECT_EQ(g.rowPos(9), 720);
    EXPECT_EQ(g.rowPos(6), 0); // scrolled away above the first shown row
    g.setHeight(240 * 20);
    EXPECT_EQ(g.topRow(), 1); // everything fits: back to the first row
}

TEST(FieldGrid, ColumnPositionsAddTheWidths)
{
    FieldGrid g("g", 2, 4);
    g.setColWidth(0, 1500);
    g.setColWidth(1, 1500);
    g.setColWidth(2, 1);
    EXPECT_EQ(g.colPos(0), 0);
    EXPECT_EQ(g.colPos(1), 1500);
    // Column 3 starts after 1500 + 1500 + 1 twips.
    EXPECT_EQ(g.colPos(3), 3001);
}

TEST(FieldGrid, CellColoursFallBackToTheGrid)
{
    FieldGrid g("g", 2, 2);
    g.setBackColor(0x123456);
    // No per-cell colour is stored until one is set; effective colours then fall back to the
    // grid's back colour, and to black for text.
    EXPECT_FALSE(g.cellBackColor(1, 1).has_value());
    EXPECT_EQ(g.effectiveBackColor(1, 1), 0x123456u);
    g.setCellBackColor(1, 1, 0x80FFFF);
    g.setCellForeColor(1, 1, 0xFF);
    EXPECT_EQ(g.effectiveBackColor(1, 1), 0x80FFFFu);
    EXPECT_EQ(g.effectiveForeColor(1, 1), 0xFFu);
    EXPECT_EQ(g.effectiveForeColor(1, 0), FieldGrid::kBlack);
}

TEST(FieldGrid, SortOrders)
{
    using O = FieldGrid::SortOrder;
    struct Case {
        O order;
        QStringList expected;
    };
    const QStringList input{"10", "9", "b", "A", "a2"};
    // Generic order puts the numbers first, by value, then the text; numeric order reads "b", "A"
    // and "a2" as 0 and keeps their input order ahead of 9 and 10; string order compares text, so
    // "10" comes before "9".
    const Case cases[] = {
        {O::GenericAscending, {"9", "10", "A", "a2", "b"}},
        {O::GenericDescending, {"b", "a2", "A", "10", "9"}},
        {O::NumericAscending, {"b", "A", "a2", "9", "10"}}, // unreadable reads as 0, stable
        {O::StringAscending, {"10", "9", "A", "a2", "b"}},
        {O::StringNoCaseAscending, {"10", "9", "A", "a2", "b"}},
        {O::StringDescending, {"b", "a2", "A", "9", "10"}},
    };
    for (const Case& c : cases) {
        FieldGrid g("g", 1, 2);
        for (int i = 0; i < input.size(); ++i)
            g.addRow({input[i], QString::number(i)});
        g.sortRows(1, g.rows() - 1, 0, c.order);
        QStringList got;
        for (int r = 1; r < g.rows(); ++r) {
            got << g.text(r, 0);
            EXPECT_EQ(g.text(r, 1), QString::number(input.indexOf(g.text(r, 0)))) << "row moves whole";
        }
        EXPECT_EQ(got, c.expected) << static_cast<int>(c.order);
        EXPECT_EQ(g.text(0, 0), ""); // the header row is not sorted
    }
}

TEST(FieldGrid, FindRowSkipsTheHeader)
{
    FieldGrid g("g", 1, 2);
    g.setText(0, 0, "DxDate");
    g.addRow({"Sex"});
    g.addRow({"DxDate"});
    // The search is case-sensitive unless asked otherwise and starts at row 1 by default; a start
    // of 0 lets the header row match.
    EXPECT_EQ(g.findRow(0, "DxDate"), 2);
    EXPECT_EQ(g.findRow(0, "dxdate"), -1);
    EXPECT_EQ(g.findRow(0, "dxdate", 1, Qt::CaseInsensitive), 2);
    EXPECT_EQ(g.findRow(0, "DxDate", 0), 0);
}

namespace {
struct CountingObserver : FieldGridObserver {
    int calls = 0;
    Change last = Change::Cells;
    void gridChanged(Change change, int, int, int, int) override
    {
        ++calls;
        last = change;
    }
};
} // namespace

TEST(FieldGrid, RedrawOffGathersChangesIntoOneNotice)
{
    FieldGrid g("g", 3, 3);
    CountingObserver seen;
    g.setObserver(&seen);
    g.setText(1, 1, "x");
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.last, FieldGridObserver::Change::Cells);
    g.setRedraw(false);
    g.setText(1, 2, "y");
    g.setRows(10);
    g.setText(5, 1, "z");
    // Three changes under redraw off send nothing; turning redraw back on sends one notice,
    // reported as Structure, with the row count among the gathered changes.
    EXPECT_EQ(seen.calls, 1);
    g.setRedraw(true);
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(seen.last, FieldGridObserver::Change::Structure);
    g.setText(1, 1, "x"); // unchanged text: no notice
    EXPECT_EQ(seen.calls, 2);
}
