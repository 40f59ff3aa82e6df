/*
 * Checks the per-edit options grid of an edit set: load turns each entry's Option into Yes cells
 * in six columns, toggle flips one cell while keeping the columns' exclusions, apply writes the
 * cells back as Options, and panelText describes the set. Each test starts from the six-entry
 * state SetUp builds and the grid loaded from it, so toggle and apply act on that loaded grid.
 */
#include "main/edits/IndividualEdits.h"
#include "main/edits/EditState.h"
#include "platform/ui/ScriptedPrompter.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::edits;

namespace {

class IndividualEditsGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetEditState();
        EditState& s = editState();
        s.gstrEditSetName = "Demo Set";
        // As the expectations below show, 512 is column 1, 0 is column 6, 8 is column 2 and 131
        // holds columns 3, 4 and 5, while 4 meets no column.
        for (const auto& [name, option] : std::vector<std::pair<QString, int>>{
                 {"A", 512}, {"B", 0}, {"C", 513}, {"D", 4}, {"E", 8}, {"F", 131}}) {
            EditEntry e;
            e.EditName = name;
            e.Option = option;
            s.gEditEntries.push_back(e);
        }
        s.glngEditCount = 6;
        grid.load(s);
    }
    void TearDown() override { resetEditState(); }
    // The row's "Yes" columns as digits, "136" for columns 1, 3 and 6.
    std::string yesColumns(int row) const
    {
        std::string text;
        for (int c = 1; c <= 6; ++c)
            if (grid.yes(row, c))
                text += char('0' + c);
        return text;
    }
    IndividualEditGrid grid;
    ui::ScriptedPrompter prompter;
};

TEST_F(IndividualEditsGrid, ShowsEachOptionAsItsColumnsAndCountsThem)
{
    EXPECT_EQ(grid.rowCount(), 6);
    EXPECT_EQ(yesColumns(1), "1");
    EXPECT_EQ(yesColumns(2), "6");   // no skips
    EXPECT_EQ(yesColumns(3), "13");  // 513: two cells
    EXPECT_EQ(yesColumns(4), "");    // 4 meets no column
    EXPECT_EQ(yesColumns(5), "2");
    EXPECT_EQ(yesColumns(6), "345");
    // A column title ends with its Yes count: column 1 holds rows A and C, so (2); column 4 holds
    // only row F, so (1).
    EXPECT_EQ(grid.title(1), "Use\r\nEdit Set\r\nOptions\r\n(2)");
    EXPECT_EQ(grid.title(4), "\r\nSkip\r\n Fail*\r\n(1)");
    EXPECT_TRUE(IndividualEditGrid::nameTitle().endsWith(QString(62, ' ') + "Column Totals --->"));
}

TEST_F(IndividualEditsGrid, DoubleClicksKeepTheStandAloneColumnsAlone)
{
    const struct {
        int row, column;
        std::string after;
    } cases[] = {
        {1, 1, "1"},   // emptying the only Yes brings column 1 back
        {1, 3, "3"},   // a starred column clears 1, 2 and 6
        {2, 5, "5"},
        {6, 6, "6"},   // no skips clears 1 to 5
        {6, 2, "2"},   // suppress stands alone
        {3, 4, "34"},  // starred columns combine
        {6, 4, "35"},  // emptying one of several
    };
    for (const auto& c : cases) {
        // Rebuilds the state and reloads the grid for each case, so one case's toggle never
        // carries into the next.
        SetUp();
        // Cleared first so that the check after the toggle proves the toggle itself marked the
        // configuration changed.
        editState().gblnConfigChanged = false;
        grid.toggle(editState(), c.row, c.column);
        EXPECT_EQ(yesColumns(c.row), c.after) << c.row << "/" << c.column;
        EXPECT_TRUE(editState().gblnConfigChanged);
    }
}

TEST_F(IndividualEditsGrid, OkWritesEachRowsOptionAndRepairsARowWithoutAnyYes)
{
    // Row A moves from column 1 to columns 3 and 5, which apply writes as 1 + 128 = 129.
    grid.toggle(editState(), 1, 3);
    grid.toggle(editState(), 1, 5); // 1 + 128
    grid.apply(prompter, editState());
    const EditState& s = editState();
    // Entries are read from index 1, so grid row 1 is gEditEntries[1].
    EXPECT_EQ(s.gEditEntries[1].Option, 129);
    EXPECT_EQ(s.gEditEntries[2].Option, 0);
    EXPECT_EQ(s.gEditEntries[3].Option, 512); // column 1 wins over the starred ones
    // Row D loaded with no Yes cell, so apply gives it 512 and reports it in the single message
    // checked below.
    EXPECT_EQ(s.gEditEntries[4].Option, 512);
    EXPECT_EQ(s.gEditEntries[5].Option, 8);
    EXPECT_EQ(s.gEditEntries[6].Option, 131);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(), "Error in D, changed to EE_EDSETOPTION");
    EXPECT_EQ(prompter.lastMessage().title(), "Error in Edit Options");
}

TEST_F(IndividualEditsGrid, ThePanelNamesTheSetAndItsRunOptions)
{
    EXPECT_EQ(IndividualEditGrid::panelText(editState()),
              "Edit Set: Demo Set (6 Edits)\r\n(Double Click on an edit cell to change an option for that edit)");
    // Run flags 1 and 128 are listed by name on their own line between the set line and the
    // double-click hint.
    editState().glngEditFlags = 1 + 128;
    EXPECT_EQ(IndividualEditGrid::panelText(editState()),
              "Edit Set: Demo Set (6 Edits)\r\nOptions: SKIPEMPTY SUPPRESSWARN \r\n"
              "(Double Click on an edit cell to change an option for that edit)");
}

} // namespace
