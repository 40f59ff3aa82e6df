/*
 * Tests the grid helper functions on plain FieldGrids, list widgets and fakes. The functions
 * tested cover filling field grids from a small dictionary, sorting two field grids' values into
 * matched, unmatched and missing groups, and finding an item and handing its row to the active
 * case window. Others mark rows by shift state, set and reset row colours, place an overlay over
 * the current value cell, clear grids, move list items and apply the comparison and interchange
 * rules. The helpers share state through gridState() and case windows registered by slot, so the
 * fixture resets that state around each test and unregisters slots 1 and 2. Messages and questions
 * go through a ScriptedPrompter that records them; database reads go through a RowSource fake.
 */
#include "main/fieldgrid/GridHelpers.h"
#include "platform/error/AppError.h"
#include "platform/ui/ScriptedPrompter.h"
#include "testsupport/ExpectAppError.h"

#include <QListWidget>
#include <gtest/gtest.h>
#include <set>

using namespace quendle;
using namespace quendle::core;
using quendle::testsupport::expectAppError;
namespace C = FieldGridColumn;

namespace {

// A small data dictionary of the shape the grid fillers read.
struct TestDictionary {
    // One dictionary entry: patient and tumor choose which field grid lists it, and prompt is the
    // prompting kind; "X" and "Q" keep a field out of the grids below.
    struct Field {
        QString name;
        QString title;
        int item;
        bool patient;
        bool tumor;
        QString prompt;
    };
    std::vector<Field> fields;
    int FieldCount() const { return static_cast<int>(fields.size()); }
    // Dictionary indexes start at 1, so index i reads fields[i - 1]; at() throws for 0 or an index
    // past the end.
    const Field& f(int i) const { return fields.at(static_cast<std::size_t>(i - 1)); }
    QString FieldName(int i) const { return f(i).name; }
    QString FieldTitle(int i) const { return f(i).title; }
    int ItemNumber(int i) const { return f(i).item; }
    bool IsPatientField(int i) const { return f(i).patient; }
    bool IsTumorField(int i) const { return f(i).tumor; }
    QString PromptKind(int i) const { return f(i).prompt; }
};

TestDictionary dictionary()
{
    return TestDictionary{{
        {"PatientID", "Patient ID Number", 20, true, false, "N"},   // 1
        {"Sex", "Sex", 220, true, false, "T"},                        // 2
        {"DxDate", "Date of Diagnosis", 390, false, true, "M"},       // 3
        {"Remarks", "Text--Remarks", 2680, false, true, "X"},         // 4 long text: never in a grid
        {"PrimarySite", "Primary Site", 400, false, true, "S"},       // 5
        {"Histology", "Histologic Type ICD-O-3", 522, false, true, "#"}, // 6
        {"Laterality", "Laterality", 410, false, true, "F"},          // 7
        {"Odd", "Odd prompting", 999, false, true, "Q"},              // 8 unknown prompting
        {"RegistryID", "Registry ID", 40, true, true, "N"},           // 9 both kinds
    }};
}

// Texts of one column below the header row, in row order.
QStringList column(const FieldGrid& g, int col)
{
    QStringList out;
    for (int r = 1; r < g.rows(); ++r)
        out << g.text(r, col);
    return out;
}

class GridHelpers : public ::testing::Test {
protected:
    // Fresh grid state before and after each test keeps field-in-view flags, the active case form
    // and grid keys from leaking between tests; the case window slots are cleared because the
    // recording windows tests register are locals.
    void SetUp() override { resetGridState(); }
    void TearDown() override
    {
        resetGridState();
        SetCaseGridWindow(1, nullptr);
        SetCaseGridWindow(2, nullptr);
    }
    // Records every message and question shown; answer() scripts the reply given to questions, and
    // clear() forgets what was recorded.
    ui::ScriptedPrompter prompter;
};

} // namespace

// ---------------------------------------------------------------- field grids

TEST_F(GridHelpers, FieldGridListsTheFieldsOfItsKind)
{
    const TestDictionary dict = dictionary();
    struct Case {
        const char* what;
        bool tumor;
        bool allFields;
        std::vector<int> inView;
        QStringList names;
    };
    // Tumour fields are DxDate, PrimarySite, Histology, Laterality and RegistryID, with Remarks
    // and Odd left out by their prompting; patient fields are PatientID, Sex and RegistryID, the
    // one field of both kinds. With a custom display only fields flagged in view appear: of 3, 4,
    // 7 and 1, Remarks is long text and PatientID a patient field, leaving DxDate and Laterality.
    const Case cases[] = {
        {"tumour, all", true, true, {}, {"DxDate", "PrimarySite", "Histology", "Laterality", "RegistryID"}},
        {"patient, all", false, true, {}, {"PatientID", "Sex", "RegistryID"}},
        {"tumour, custom display", true, false, {3, 4, 7, 1}, {"DxDate", "Laterality"}},
        {"patient, custom display", false, false, {3, 9}, {"RegistryID"}},
        {"nothing in view", true, false, {}, {}},
    };
    for (const Case& c : cases) {
        resetGridState();
        for (int i : c.inView)
            gridState().gblnFieldInView[static_cast<std::size_t>(i)] = true;
        // The grid starts with 40 rows, no fixed rows or columns and a stray value, so the checks
        // below show the filler replaced the shape and texts rather than adding to them.
        FieldGrid g("GridNum1", 40, 2, 0, 0);
        g.setText(1, 1, "left over");
        if (c.tumor)
            FillTumorFieldGrid(g, c.allFields, dict);
        else
            FillPatientFieldGrid(g, c.allFields, dict);

        EXPECT_EQ(g.rows(), c.names.size() + 1) << c.what;
        EXPECT_EQ(column(g, C::Name), c.names) << c.what;
        EXPECT_EQ(g.fixedRows(), 1) << c.what;
        EXPECT_EQ(g.fixedCols(), 1) << c.what;
        for (int r = 1; r < g.rows(); ++r) {
            // The index column ties each row back to its dictionary entry, against which name and
            // item number are checked.
            const int index = g.text(r, C::Index).toInt();
            EXPECT_EQ(g.text(r, C::Name), dict.FieldName(index));
            EXPECT_EQ(g.text(r, C::Item), QString::number(dict.ItemNumber(index)));
            EXPECT_EQ(g.text(r, C::Value), "") << c.what;
            EXPECT_EQ(g.text(r, C::Changed), "0");
            EXPECT_EQ(g.text(r, C::Marked), "");
        }
    }
}

TEST_F(GridHelpers, FieldGridHeaderWidthsAndHiddenColumns)
{
    FieldGrid g("GridNum2");
    FillTumorFieldGrid(g, true, dictionary());
    ASSERT_EQ(g.cols(), 6);
    const QStringList header{" [ Field Title ]", " [ Field Value ]", "", "", "", ""};
    const int widths[] = {1500, 1500, 1, 1, 1, 1};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(g.text(0, c), header[c]) << c;
        EXPECT_EQ(g.colWidth(c), widths[c]) << c;
    }
    // The value column is left aligned, and the first tumour row is DxDate, dictionary index 3
    // with item 390.
    EXPECT_EQ(g.colAlignment(C::Value), FieldGrid::Alignment::Left);
    EXPECT_EQ(g.text(1, C::Index), "3");
    EXPECT_EQ(g.text(1, C::Item), "390");
}

// ---------------------------------------------------------------- comparison

namespace {

// A field grid from (index, value) rows.
FieldGrid fieldGrid(const std::vector<std::pair<int, QString>>& rows)
{
    // Rows hold the value in column 1, the dictionary index in column 3 and "0" in column 4, under
    // one fixed header row and column.
    FieldGrid g("g", 1, 6, 1, 1);
    for (const auto& [index, value] : rows)
        g.addRow({"", value, "", QString::number(index), "0", ""});
    return g;
}

FieldGrid resultGrid()
{
    // Five columns and no fixed rows or columns; the header text shows whether a filler keeps row
    // 0.
    FieldGrid g("result", 1, 5, 0, 0);
    g.setText(0, 0, "Field");
    return g;
}

} // namespace

TEST_F(GridHelpers, LoadCompareGridSortsFieldsIntoThreeGroups)
{
    const TestDictionary dict = dictionary();
    // Values are compared after trimming and with case: "5" and "5 ", and " x" and "x ", match;
    // "a" against "A" and "1" against "" do not; "" against "  " is empty on both sides, which
    // sends Primary Site to the missing list by its title. The later second row for field 6 does
    // not undo its match.
    const FieldGrid a = fieldGrid({{1, "12345"}, {2, "5"}, {3, "a"}, {5, ""}, {6, "8000"}, {7, "1"}, {9, " x"}});
    const FieldGrid b = fieldGrid({{9, "x "}, {7, ""}, {6, "8000"}, {5, "  "}, {3, "A"}, {2, "5 "}, {4, "only b"},
                                   {6, "later duplicate"}});
    FieldGrid matched = resultGrid();
    FieldGrid unmatched = resultGrid();
    QStringList missing;
    std::vector<int> progress;

    // Progress comes once per row of a, as a rounded percentage of its seven rows: 1/7 gives 14,
    // 2/7 gives 29, 3/7 gives 43, and so on up to 100.
    LoadCompareGrid(a, b, matched, unmatched, missing, dict, [&](int p) { progress.push_back(p); });

    // field 1 has no row in b, field 4 only in b: in no group
    EXPECT_EQ(column(matched, 0), (QStringList{"Sex", "Histology", "RegistryID"}));
    // Matched rows show both values trimmed.
    EXPECT_EQ(column(matched, 1), (QStringList{"5", "8000", "x"}));
    EXPECT_EQ(column(matched, 2), (QStringList{"5", "8000", "x"}));
    EXPECT_EQ(column(unmatched, 0), (QStringList{"DxDate", "Laterality"}));
    EXPECT_EQ(column(unmatched, 1), (QStringList{"a", "1"}));
    EXPECT_EQ(column(unmatched, 2), (QStringList{"A", ""}));
    // Unmatched rows carry the name, both values, the title and the item number.
    EXPECT_EQ(column(unmatched, 3), (QStringList{"Date of Diagnosis", "Laterality"}));
    EXPECT_EQ(column(unmatched, 4), (QStringList{"390", "410"}));
    EXPECT_EQ(missing, QStringList{"Primary Site"});
    EXPECT_EQ(progress, (std::vector<int>{14, 29, 43, 57, 71, 86, 100}));
    EXPECT_EQ(matched.fixedRows(), 1);
    EXPECT_EQ(matched.fixedCols(), 1);
    EXPECT_EQ(matched.text(0, 0), "Field"); // the header row stays
}

TEST_F(GridHelpers, LoadCompareGridLeavesAnEmptyResultWithoutFixedRows)
{
    const FieldGrid a = fieldGrid({{2, "1"}});
    const FieldGrid b = fieldGrid({{2, "1"}});
    FieldGrid matched = resultGrid();
    FieldGrid unmatched = resultGrid();
    QStringList missing;
    LoadCompareGrid(a, b, matched, unmatched, missing, dictionary());
    // One match gives the matched grid its header plus one row with one fixed row; the unmatched
    // grid keeps only its header and no fixed rows or columns.
    EXPECT_EQ(matched.rows(), 2);
    EXPECT_EQ(matched.fixedRows(), 1);
    EXPECT_EQ(unmatched.rows(), 1);
    EXPECT_EQ(unmatched.fixedRows(), 0);
    EXPECT_EQ(unmatched.fixedCols(), 0);
}

// ---------------------------------------------------------------- find

namespace {

struct RecordingWindow : CaseGridWindow {
    QStringList calls;
    bool fail = false;
    // Records each call; with fail set, GridMouseDown throws, which FindInGrids must pass over.
    void GridMouseDown(const QString& gridName) override
    {
        calls << "MouseDown " + gridName;
        if (fail)
            throw AppError(5, "test", "handler failed");
    }
    void HideDetailPanel() override { calls << "HideDetail"; }
};

// A field grid of rows item numbers 100, 101, ...
FieldGrid itemGrid(const QString& name, int fieldRows)
{
    // Row r holds item number 99 + r and dictionary index r, so item 104 sits on row 5.
    FieldGrid g(name, 1, 6, 1, 1);
    for (int r = 1; r <= fieldRows; ++r)
        g.addRow({"F" + QString::number(r), "", QString::number(99 + r), QString::number(r), "0", ""});
    return g;
}

} // namespace

TEST_F(GridHelpers, FindInGridsHandsTheRowToTheActiveCaseWindow)
{
    struct Case {
        const char* what;
        int caseForm;
        QString gridName;
        QString item;
        bool found;
        QStringList updateCalls;
        QStringList pendingCalls;
    };
    // With the pending window active (form 2) only GridNum1 and grdPending reach its
    // GridMouseDown; with the update window (form 1) GridNum3 does, and HideDetailPanel follows
    // for each grid name tried; form 3 calls neither. Item "10" is not found although items 100 to
    // 111 begin with it, so the match is on the whole text.
    const Case cases[] = {
        {"pending, own grid", 2, "GridNum1", "104", true, {}, {"MouseDown GridNum1"}},
        {"pending, pending list", 2, "grdPending", "101", true, {}, {"MouseDown grdPending"}},
        {"pending, other grid", 2, "grdOther", "101", true, {}, {}},
        {"update case", 1, "GridNum3", "110", true, {"MouseDown GridNum3", "HideDetail"}, {}},
        {"update case, other grid", 1, "grdmatch", "110", true, {"HideDetail"}, {}},
        {"view case", 3, "GridNum1", "102", true, {}, {}},
        {"absent item", 2, "GridNum1", "999", false, {}, {}},
        {"absent item, update case", 1, "GridNum1", "10", false, {}, {}},
    };
    for (const Case& c : cases) {
        RecordingWindow update;
        RecordingWindow pending;
        SetCaseGridWindow(1, &update);
        SetCaseGridWindow(2, &pending);
        gridState().giActiveCaseForm = c.caseForm;
        FieldGrid g = itemGrid(c.gridName, 12);

        EXPECT_EQ(FindInGrids(g, c.item), c.found) << c.what;
        EXPECT_EQ(update.calls, c.updateCalls) << c.what;
        EXPECT_EQ(pending.calls, c.pendingCalls) << c.what;
        if (c.found) {
            // Item 99 + r is on row r, which becomes current, selected and top row, with the value
            // column current.
            const int row = c.item.toInt() - 99;
            EXPECT_EQ(g.row(), row) << c.what;
            EXPECT_EQ(g.rowSel(), row) << c.what;
            EXPECT_EQ(g.topRow(), row) << c.what;
            EXPECT_EQ(g.col(), 1) << c.what;
        } else {
            EXPECT_EQ(g.row(), 12) << c.what; // left on the last row
        }
    }
}

TEST_F(GridHelpers, FindInGridsFallsBackToAFixedTopRow)
{
    struct Case {
        int caseForm;
        int shownRows;
        int expectedTop;
    };
    // 20 field rows; row 18 cannot be the top row, so the top row becomes rows - 6 (pending)
    // or rows - 8 (other windows), when the grid can scroll that far; otherwise it stays.
    const Case cases[] = {{2, 6, 15}, {1, 8, 13}, {1, 10, 1}};
    // rows() is 21 and item 117 is on row 18. Showing 6 rows, the last top row is 21 - 6 = 15,
    // which rows - 6 reaches; showing 8 it is 13, which rows - 8 reaches; showing 10 it is 11,
    // below rows - 8 = 13, so the top row stays 1.
    for (const Case& c : cases) {
        gridState().giActiveCaseForm = c.caseForm;
        FieldGrid g = itemGrid("GridNum2", 20);
        // The extra row of height is the header's, leaving room for shownRows body rows.
        g.setHeight(FieldGrid::kDefaultRowHeight * (c.shownRows + 1));
        EXPECT_TRUE(FindInGrids(g, "117"));
        EXPECT_EQ(g.topRow(), c.expectedTop) << c.caseForm << " " << c.shownRows;
        EXPECT_EQ(g.row(), 18);
    }
}

TEST_F(GridHelpers, FindInGridsPassesOverFailures)
{
    RecordingWindow update;
    update.fail = true;
    SetCaseGridWindow(1, &update);
    gridState().giActiveCaseForm = 1;
    FieldGrid g = itemGrid("GridNum1", 3);
    // The failing handler stops neither the search nor the HideDetailPanel call after it.
    EXPECT_TRUE(FindInGrids(g, "101"));
    EXPECT_EQ(update.calls, (QStringList{"MouseDown GridNum1", "HideDetail"}));

    // No case window loaded, and a grid without an item column.
    SetCaseGridWindow(1, nullptr);
    EXPECT_TRUE(FindInGrids(g, "102"));
    FieldGrid narrow("GridNum1", 3, 2, 1, 1);
    // A two-column grid has no item column and finds nothing.
    EXPECT_FALSE(FindInGrids(narrow, "101"));
}

// ---------------------------------------------------------------- marks and colours

namespace {

std::set<int> marks(const FieldGrid& g)
{
    std::set<int> out;
    // Rows whose mark column holds "X", the header row left out.
    for (int r = 1; r < g.rows(); ++r)
        if (g.text(r, C::Marked) == "X")
            out.insert(r);
    return out;
}

} // namespace

TEST_F(GridHelpers, SelectRowsMarksByShiftState)
{
    struct Case {
        const char* what;
        int shift;
        int row;
        int anchor;
        std::set<int> before;
        std::set<int> after;
    };
    // Shift 0 clears all marks and marks the pressed row; 1 marks the rows from the anchor to the
    // pressed row in either direction and keeps earlier marks; 2 flips the pressed row's mark; 4
    // changes no marks. In every case the pressed row becomes current.
    const Case cases[] = {
        {"plain press", 0, 4, 1, {2, 9}, {4}},
        {"shift, anchor below", 1, 3, 7, {1}, {1, 3, 4, 5, 6, 7}},
        {"shift, anchor above", 1, 7, 3, {}, {3, 4, 5, 6, 7}},
        {"shift, same row", 1, 5, 5, {}, {5}},
        {"ctrl on a marked row", 2, 5, 1, {2, 5}, {2}},
        {"ctrl on an unmarked row", 2, 5, 1, {2}, {2, 5}},
        {"alt: no change", 4, 5, 1, {2}, {2}},
    };
    for (const Case& c : cases) {
        FieldGrid g = itemGrid("GridNum1", 10);
        g.setBackColorSel(0x800000);
        g.setForeColorSel(0xFFFFFF);
        for (int r : c.before)
            g.setText(r, C::Marked, "X");
        SelectRows(g, c.shift, c.row, c.anchor, prompter);
        EXPECT_EQ(marks(g), c.after) << c.what;
        EXPECT_EQ(g.row(), c.row) << c.what;
        for (int r = 1; r < g.rows(); ++r) {
            const bool marked = c.after.count(r) > 0;
            // Marked rows take the selection colours in the value column, the others white
            // background with black text.
            EXPECT_EQ(g.effectiveBackColor(r, C::Value), marked ? 0x800000u : FieldGrid::kWhite) << c.what << r;
            EXPECT_EQ(g.effectiveForeColor(r, C::Value), marked ? 0xFFFFFFu : FieldGrid::kBlack) << c.what << r;
        }
    }
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(GridHelpers, SelectRowsReportsItsFailures)
{
    FieldGrid g = itemGrid("GridNum1", 4);
    g.setText(2, C::Marked, "X");
    // Anchor row 0 makes the range raise 30009, which SelectRows reports as a critical message
    // instead of throwing, leaving the marks as they were.
    SelectRows(g, 1, 3, 0, prompter); // the header row is no anchor
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(), "Error occurred in SelectRows.\nMessage: Invalid Row value(30009)");
    EXPECT_EQ(prompter.lastMessage().title(), "Quendle");
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
    EXPECT_EQ(marks(g), std::set<int>{2}); // nothing changed

    FieldGrid narrow("GridNum1", 4, 3, 1, 1); // no mark column
    // A three-column grid has no mark column; that failure is reported the same way.
    SelectRows(narrow, 0, 1, 1, prompter);
    EXPECT_EQ(prompter.messages().size(), 2u);
}

TEST_F(GridHelpers, RowColoursSetAndReset)
{
    FieldGrid g = itemGrid("GridNum1", 5);
    g.setBackColor(0x80FFFF);
    g.setRow(3);
    // Only the value column of body rows gets the colour, the name column keeps the grid colour,
    // and the current row is back on 3 afterwards.
    SetGridRowColors(g, 0xFFFFFF, 0);
    EXPECT_EQ(g.row(), 3);
    for (int r = 1; r < g.rows(); ++r) {
        EXPECT_EQ(g.effectiveBackColor(r, C::Value), 0xFFFFFFu);
        EXPECT_EQ(g.effectiveBackColor(r, C::Name), 0x80FFFFu); // column 1 only
    }
    EXPECT_FALSE(g.cellBackColor(0, C::Value).has_value()); // the header row keeps its colours

    // Afterwards each value cell shows the grid's back colour 0x80FFFF again.
    ResetGridColors(g);
    EXPECT_EQ(g.row(), 5); // left on the last row
    for (int r = 1; r < g.rows(); ++r)
        EXPECT_EQ(g.effectiveBackColor(r, C::Value), 0x80FFFFu);

    FieldGrid headerOnly("GridNum1", 1, 6, 1, 1);
    // With only the header row both calls leave the current row at 0.
    SetGridRowColors(headerOnly, 0, 0);
    ResetGridColors(headerOnly);
    EXPECT_EQ(headerOnly.row(), 0);
}

// ---------------------------------------------------------------- scrolling under the overlay

TEST_F(GridHelpers, ScrollGridRowIntoViewPlacesTheOverlayOverTheValueCell)
{
    const int h = FieldGrid::kDefaultRowHeight;
    struct Case {
        const char* what;
        int currentRow;
        int tallRowHeight; // 0: all rows the default height
        int expectedTop;
        int expectedOverlayTop;
    };
    // 20 field rows, the grid shows the header and 5 rows; the overlay starts at (100, 50).
    const Case cases[] = {
        {"visible row", 3, 0, 1, 100 + 3 * h},
        {"row below", 10, 0, 6, 100 + 5 * h},
        {"last row", 20, 0, 16, 100 + 5 * h},
        {"row taller than the grid", 10, 5000, 10, 100 + h},
    };
    // Height 6h shows the header and five rows. Row 3 is already shown, so top stays 1 and the
    // overlay goes to 100 + h + 2h. Row 10 is scrolled to the last shown place, top 6, at 100 +
    // 5h; row 20 gives top 16, the last top row. A row taller than the grid becomes the top row,
    // right under the header at 100 + h. The left edge is 50 plus column 0's width.
    for (const Case& c : cases) {
        FieldGrid g = itemGrid("GridNum1", 20);
        g.setColWidth(0, 1500);
        g.setHeight(h * 6);
        if (c.tallRowHeight)
            g.setRowHeight(c.currentRow, c.tallRowHeight);
        g.setRow(c.currentRow);
        // Fields are top, left and visible; the starting top and left are added to the row and
        // column positions.
        OverlayPlace overlay{100, 50, false};
        ScrollGridRowIntoView(g, overlay);
        EXPECT_EQ(g.topRow(), c.expectedTop) << c.what;
        EXPECT_EQ(g.col(), 1) << c.what;
        EXPECT_EQ(overlay.top, c.expectedOverlayTop) << c.what;
        EXPECT_EQ(overlay.left, 50 + 1500) << c.what;
        EXPECT_TRUE(overlay.visible) << c.what;
    }
}

TEST_F(GridHelpers, ScrollGridRowIntoViewEdgeCases)
{
    FieldGrid headerOnly("GridNum1", 1, 6, 1, 1);
    OverlayPlace overlay;
    // With no body row there is nothing to cover, so the overlay stays hidden.
    ScrollGridRowIntoView(headerOnly, overlay);
    EXPECT_FALSE(overlay.visible);

    // One failing step (no column 1 to make current) is passed over; the second one is not.
    FieldGrid oneColumn("GridNum1", 5, 1, 1, 1);
    EXPECT_THROW(ScrollGridRowIntoView(oneColumn, overlay), AppError);
}

TEST_F(GridHelpers, ClearGridLeavesOneEmptyCell)
{
    FieldGrid g = itemGrid("GridNum1", 5);
    g.setRow(3);
    ClearGrid(g);
    EXPECT_EQ(g.rows(), 1);
    EXPECT_EQ(g.cols(), 1);
    EXPECT_EQ(g.row(), 0);
    EXPECT_EQ(g.col(), 0);
    EXPECT_EQ(g.text(0, 0), "");
}

// ---------------------------------------------------------------- list boxes

namespace {

// Each item carries its number in Qt::UserRole; the list owns the item through the parent
// argument.
void fill(QListWidget& list, const std::vector<std::pair<QString, int>>& items)
{
    for (const auto& [text, data] : items) {
        auto* item = new QListWidgetItem(text, &list);
        item->setData(Qt::UserRole, data);
    }
}

QStringList texts(const QListWidget& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

} // namespace

TEST_F(GridHelpers, MoveListItemBackToTheAvailableListInItemDataOrder)
{
    QListWidget available;
    QListWidget chosen;
    available.setObjectName("lstAvailable");
    chosen.setObjectName("lstChosen");
    fill(available, {{"DxDate", 3}, {"Site", 5}, {"Grade", 9}});
    fill(chosen, {{"Sex\t220", 4}, {"Laterality\t410", 7}});
    chosen.setCurrentRow(1);

    // Moving back with position -1 inserts by the UserRole numbers, so Laterality (7) goes between
    // Site (5) and Grade (9), and the text from the tab on is dropped.
    MoveListItem(&chosen, &available, -1);
    EXPECT_EQ(texts(available), (QStringList{"DxDate", "Site", "Laterality", "Grade"}));
    EXPECT_EQ(available.item(2)->data(Qt::UserRole).toInt(), 7);
    EXPECT_EQ(chosen.currentRow(), 0); // the removed item was last

    // Sex (4) lands between DxDate (3) and Site (5).
    MoveListItem(&chosen, &available, -1);
    EXPECT_EQ(texts(available), (QStringList{"DxDate", "Sex", "Site", "Laterality", "Grade"}));
    EXPECT_EQ(chosen.count(), 0);

    MoveListItem(&chosen, &available, -1); // nothing selected
    EXPECT_EQ(available.count(), 5);
}

TEST_F(GridHelpers, MoveListItemToAPosition)
{
    QListWidget source;
    QListWidget target;
    source.setObjectName("lstAvailable");
    target.setObjectName("lstChosen");
    fill(source, {{"a\tA", 1}, {"b\tB", 2}, {"c\tC", 3}});
    fill(target, {{"x", 8}, {"y", 9}});
    source.setCurrentRow(0);

    // The item goes in at index 1 and becomes current there, and the source's current row stays at
    // the removed index.
    MoveListItem(&source, &target, 1);
    EXPECT_EQ(texts(target), (QStringList{"x", "a\tA", "y"})); // whole text with a position
    EXPECT_EQ(target.currentRow(), 1);
    EXPECT_EQ(target.item(1)->data(Qt::UserRole).toInt(), 1);
    EXPECT_EQ(texts(source), (QStringList{"b\tB", "c\tC"}));
    EXPECT_EQ(source.currentRow(), 0); // the item now at the removed index
}

TEST_F(GridHelpers, MoveListItemReordersOneList)
{
    struct Case {
        int selected;
        int position;
        QStringList expected;
        int current;
    };
    // Moving down lands one place before the given position: index 0 to position 3 ends at index
    // 2. A position equal to the selected index, or -1, leaves the order alone, and a position
    // past the end appends.
    const Case cases[] = {
        {0, 3, {"b", "c", "a", "d"}, 2}, // from above the position
        {3, 1, {"a", "d", "b", "c"}, 1}, // from below
        {1, 1, {"a", "b", "c", "d"}, 1}, // the position is the selected index
        {1, -1, {"a", "b", "c", "d"}, 1},
        {0, 9, {"b", "c", "d", "a"}, 3}, // past the end: the end
    };
    for (const Case& c : cases) {
        QListWidget list;
        fill(list, {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}});
        list.setCurrentRow(c.selected);
        MoveListItem(&list, &list, c.position);
        EXPECT_EQ(texts(list), c.expected) << c.selected << "->" << c.position;
        EXPECT_EQ(list.currentRow(), c.current) << c.selected << "->" << c.position;
    }
}

// ---------------------------------------------------------------- comparison and interchange rules

TEST_F(GridHelpers, CheckComparison)
{
    const QString notApplicable = "Comparison not applicable.";
    const QString denied = "Comparison between Patient Summary and Tumor Summary is prohibited.  Comparison Denied.";
    struct Case {
        int first;
        int second;
        const char* firstType;
        const char* secondType;
        bool allowed;
        QString message;
    };
    // Slot 0, or the same slot twice, is not applicable; a patient summary (P) against a tumour
    // summary (M), in either order, is denied; the other pairs here pass without a message.
    const Case cases[] = {
        {1, 1, "A", "A", false, notApplicable}, {0, 2, "A", "M", false, notApplicable},
        {1, 2, "P", "M", false, denied},        {3, 1, "M", "P", false, denied},
        {1, 2, "A", "M", true, {}},             {2, 3, "P", "A", true, {}},
        {1, 2, "A", "A", true, {}},             {1, 3, "M", "M", true, {}},
    };
    for (const Case& c : cases) {
        prompter.clear();
        EXPECT_EQ(CheckComparison(c.first, c.second, c.firstType, c.secondType, prompter), c.allowed)
            << c.first << c.second << c.firstType << c.secondType;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompter.messages().empty());
        } else {
            ASSERT_EQ(prompter.messages().size(), 1u);
            EXPECT_EQ(prompter.lastMessage().text(), c.message);
            EXPECT_EQ(prompter.lastMessage().title(), "Interchange");
            EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
        }
    }
}

namespace {

struct FakeRows : RowSource {
    std::optional<RowSet> answer;
    QStringList sql;
    QVariantList params;
    // Records the statement and bound values; without an answer it throws, so a test expecting no
    // query fails if one is made.
    RowSet select(const QString& text, const QVariantList& values) override
    {
        sql << text;
        params += values;
        if (!answer)
            throw AppError(-2147467259, "test", "query failed");
        return *answer;
    }
};

// One SeqNumCentr column and one row holding seq, which may be empty.
RowSet seqRow(std::optional<QString> seq)
{
    return RowSet{{"SeqNumCentr"}, {{std::move(seq)}}};
}

} // namespace

TEST_F(GridHelpers, CheckInterchangeRules)
{
    const QString notApplicable = "Interchange not applicable.";
    const QString toAbstract =
        "Data transfer to hospital submitted abstract from consolidated records is prohibited.  Transfer Denied.";
    const QString betweenSummaries =
        "Data transfer between Patient Summary and Tumor Summary is prohibited.  Transfer Denied.";
    // slot 1 an abstract, 2 and 3 tumour summaries, 3 compared with a patient as type "P" where given
    gridState().gstrGridKey = {"", "1234", "01", "0000012345"};
    struct Case {
        int source;
        int target;
        const char* sourceType;
        const char* targetType;
        bool allowed;
        QString message;
    };
    // Slot 0 or the same slot twice is not applicable; copying into slot 1, the abstract, from
    // either summary is denied; between slots 2 and 3 it is allowed when both types match and
    // denied between P and M. None of these cases reads the database.
    const Case cases[] = {
        {0, 2, "A", "M", false, notApplicable},   {2, 2, "M", "M", false, notApplicable},
        {1, 3, "A", "P", true, {}},               {1, 2, "A", "A", true, {}},
        {2, 1, "M", "A", false, toAbstract},      {3, 1, "P", "A", false, toAbstract},
        {2, 3, "M", "M", true, {}},               {3, 2, "P", "P", true, {}},
        {3, 2, "P", "M", false, betweenSummaries}, {2, 3, "M", "P", false, betweenSummaries},
    };
    for (const Case& c : cases) {
        prompter.clear();
        FakeRows db; // no query expected: it would fail
        EXPECT_EQ(CheckInterchange(c.source, c.target, c.sourceType, c.targetType, db, prompter), c.allowed)
            << c.source << c.target << c.sourceType << c.targetType;
        EXPECT_TRUE(db.sql.isEmpty());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompter.messages().empty());
        } else {
            ASSERT_EQ(prompter.messages().size(), 1u);
            EXPECT_EQ(prompter.lastMessage().text(), c.message);
            EXPECT_EQ(prompter.lastMessage().title(), "Interchange");
            EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
        }
    }
}

TEST_F(GridHelpers, CheckInterchangeAsksBeforeCopyingAnAbstractIntoAnotherTumour)
{
    // Slot 1's key 1234 names the abstract read from the database, and slot 2's "01" is the
    // sequence number it is compared with.
    gridState().gstrGridKey = {"", "1234", "01", ""};
    const QString question = "You are trying to transfer values from an Abstract that is not attached to the target "
                             "tumor. Are you sure you want to do the transfer?";
    struct Case {
        const char* what;
        std::optional<QString> seq;
        std::optional<ui::Answer> answer; // none: no question
        bool allowed;
    };
    // Sequence 01 matches slot 2, so no question is asked; 02 asks and the answer decides; a null
    // sequence also asks, and No refuses the copy.
    const Case cases[] = {
        {"attached", QString("01"), std::nullopt, true},
        {"other tumour, yes", QString("02"), ui::Answer::Yes, true},
        {"other tumour, no", QString("02"), ui::Answer::No, false},
        {"no tumour", std::nullopt, ui::Answer::No, false},
    };
    for (const Case& c : cases) {
        prompter.clear();
        if (c.answer)
            prompter.answer(*c.answer);
        FakeRows db;
        db.answer = seqRow(c.seq);
        EXPECT_EQ(CheckInterchange(1, 2, "A", "M", db, prompter), c.allowed) << c.what;
        EXPECT_EQ(db.sql, QStringList{"select seqnumcentr from abstracts where absrefid = ?"});
        EXPECT_EQ(db.params, QVariantList{QVariant(qlonglong(1234))}); // bound, never spliced
        if (c.answer) {
            ASSERT_EQ(prompter.messages().size(), 1u) << c.what;
            EXPECT_EQ(prompter.lastMessage().text(), question);
            EXPECT_EQ(prompter.lastMessage().title(), "Quendle");
            EXPECT_EQ(prompter.lastMessage().buttons(), ui::Buttons::YesNo);
            EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::None);
        } else {
            EXPECT_TRUE(prompter.messages().empty()) << c.what;
        }
    }
}

TEST_F(GridHelpers, CheckInterchangeRaisesWhenTheSequenceNumberCannotBeRead)
{
    gridState().gstrGridKey = {"", "1234", "01", ""};
    FakeRows failing;
    // A failing query passes its AppError on, and a query with no rows raises 3021; neither shows
    // a message.
    EXPECT_THROW(CheckInterchange(1, 2, "A", "M", failing, prompter), AppError);
    FakeRows none;
    none.answer = RowSet{{"SeqNumCentr"}, {}};
    expectAppError(3021, [&] { CheckInterchange(1, 2, "A", "M", none, prompter); });
    EXPECT_TRUE(prompter.messages().empty());

    // The key list holds four entries, slots 0 to 3.
    FakeRows db;
    db.answer = seqRow(QString("01"));
    EXPECT_THROW(CheckInterchange(1, 4, "A", "M", db, prompter), AppError); // no slot 4
}
