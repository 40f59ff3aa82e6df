/*
 * Tests FieldEntry, the value-box logic behind the update window, on a hand-built grid and layout.
 * It covers choosing a row, committing typed text under each entry-check code, and table codes
 * taken from a value list. It also covers picks, cancel and clear, and the number and date
 * helpers. A scripted prompter records every message, so the tests read the text and title a
 * refusal gave instead of showing a box.
 */
#include "main/fieldgrid/FieldGrid.h"
#include "main/projects/FieldEntry.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/ui/ScriptedPrompter.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::projects;

namespace {

class FieldEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::setPrompter(prompts);
        // One field per entry-check code used below: H, N, F, T, D and S.
        layout = dataobjects::testkit::LayoutBuilder()
                     .field(230, "AgeDx", 3, "Y").entryCheck("H")
                     .field(820, "NodesPos", 2, "Y").entryCheck("N")
                     .field(522, "Hist", 4).entryCheck("F")
                     .field(220, "Sex", 1).entryCheck("T")
                     .field(390, "DxDate", 8, "D").entryCheck("D")
                     .field(2300, "Remark", 10).entryCheck("S")
                     .build();
        // Grid rows hold name, value, item number, layout index and the changed mark, which starts
        // at "0".
        grid.addRow({"AgeDx", "070", "230", QString::number(layout.IndexOfField("AgeDx")), "0"});
        grid.addRow({"NodesPos", "", "820", QString::number(layout.IndexOfField("NodesPos")), "0"});
        grid.addRow({"Hist", "", "522", QString::number(layout.IndexOfField("Hist")), "0"});
        grid.addRow({"Sex", "1", "220", QString::number(layout.IndexOfField("Sex")), "0"});
        grid.addRow({"DxDate", "01/15/2010", "390", QString::number(layout.IndexOfField("DxDate")), "0"});
        grid.addRow({"Remark", "", "2300", QString::number(layout.IndexOfField("Remark")), "0"});
    }
    void TearDown() override
    {
        ui::setPrompter(nullptr);
        // The empty hook brings back the default value lists for later tests.
        setValueListHook({});
    }
    int rowOf(const QString& name)
    {
        for (int r = 1; r < grid.rows(); ++r)
            if (grid.text(r, 0) == name)
                return r;
        return -1;
    }
    // Chooses the field, types text and commits: the row's value and mark after.
    std::pair<QString, QString> enter(const QString& name, const QString& text)
    {
        entry.chooseRow(grid, rowOf(name), layout);
        entry.txtItem = text;
        entry.commit(grid);
        return {grid.text(rowOf(name), 1), grid.text(rowOf(name), 4)};
    }
    std::shared_ptr<ui::ScriptedPrompter> prompts = std::make_shared<ui::ScriptedPrompter>();
    dataobjects::NAACCRInfo layout;
    core::FieldGrid grid{"grdAbs", 1, 6};
    FieldEntry entry;
};

} // namespace

TEST_F(FieldEntryTest, ChoosingARowReadsTheFieldAndOffersItsValue)
{
    // chooseRow copies the row's item number, entry check and current value into entry.field,
    // offers the value in the box and titles the panel from the layout.
    entry.chooseRow(grid, rowOf("DxDate"), layout);
    EXPECT_EQ(entry.field.giEditField, 390);
    EXPECT_EQ(entry.field.gstrEditEntryCheck, "D");
    EXPECT_EQ(entry.field.gstrEditCurrentValue, "01/15/2010");
    EXPECT_EQ(entry.txtItem, "01/15/2010");
    EXPECT_EQ(entry.pnlFldUpdate, layout.FieldTitle(layout.IndexOfField("DxDate")));
    EXPECT_EQ(layout.Value(layout.IndexOfField("AgeDx")), "070"); // the grid went into the value store
}

TEST_F(FieldEntryTest, UnchangedValuesWriteNothingAndEmptyValuesAlwaysPass)
{
    // " 1 " trims to the current "1", so nothing is written, the mark stays "0" and no change is
    // flagged.
    EXPECT_EQ(enter("Sex", " 1 "), (std::pair<QString, QString>{"1", "0"}));
    EXPECT_FALSE(entry.gblnDataChanged);
    // Clearing a field passes every check, with no message, and marks the row.
    for (const char* name : {"AgeDx", "Sex", "DxDate"})
        EXPECT_EQ(enter(name, ""), (std::pair<QString, QString>{"", "1"})) << name;
    EXPECT_TRUE(entry.gblnDataChanged);
    EXPECT_TRUE(prompts->messages().empty());
}

// One commit: the field, the typed text, the value expected in the grid and the message expected
// on refusal.
struct CommitCase {
    const char* field;
    const char* typed;
    const char* written; // nullptr: refused
    const char* message;
};

class FieldEntryCodes : public FieldEntryTest, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(FieldEntryCodes, TheEntryCheckCodeDecides)
{
    const auto& c = GetParam();
    // Kept to prove that a refused commit leaves the old value in place.
    const QString before = grid.text(rowOf(c.field), 1);
    const auto [value, mark] = enter(c.field, c.typed);
    if (c.written) {
        EXPECT_EQ(value, c.written);
        EXPECT_EQ(mark, "1");
        EXPECT_TRUE(prompts->messages().empty());
    } else {
        EXPECT_EQ(value, before);
        EXPECT_EQ(mark, "0");
        ASSERT_FALSE(prompts->messages().empty());
        EXPECT_EQ(prompts->lastMessage().text(), c.message);
    }
}

// AgeDx ("H") drops leading zeros, "007" to "7", yet keeps "7A" as typed. NodesPos is trimmed and
// refuses "1X", Hist refuses letters, and Remark ("S") takes anything. A DxDate must be eight
// digits without slashes and is written MM/DD/YYYY; month 13 is refused, but all zeros and all
// nines pass. The seven-digit message has no quotes around the field name, unlike the others.
INSTANTIATE_TEST_SUITE_P(
    Codes, FieldEntryCodes,
    ::testing::Values(CommitCase{"AgeDx", "007", "7", ""}, CommitCase{"AgeDx", "7A", "7A", ""},
                      CommitCase{"NodesPos", " 12 ", "12", ""},
                      CommitCase{"NodesPos", "1X", nullptr, "Only numeric data allowed for 'NodesPos'."},
                      CommitCase{"Hist", "85OO", nullptr, "Only numeric data allowed for 'Hist'."},
                      CommitCase{"Remark", "anything", "anything", ""}, CommitCase{"Sex", "2", "2", ""},
                      CommitCase{"DxDate", "01/15/2011", nullptr, "No slashes are allowed in the date field."},
                      CommitCase{"DxDate", "0115201", nullptr, "Invalid date format for DxDate"},
                      CommitCase{"DxDate", "02282011", "02/28/2011", ""},
                      CommitCase{"DxDate", "13152011", nullptr, "Invalid date format for 'DxDate'."},
                      CommitCase{"DxDate", "00000000", "00/00/0000", ""},
                      CommitCase{"DxDate", "99999999", "99/99/9999", ""},
                      CommitCase{"DxDate", "01152010", "01/15/2010", ""}));

TEST_F(FieldEntryTest, TableCodesMustMatchAListedCodeExactly)
{
    // Value-list lines are a code, two tabs and a description; the line without a tab offers no
    // code.
    setValueListHook([](const FieldEditState&) { return QStringList{" 1\t\tMale", " 2\t\tFemale", "no tab"}; });
    EXPECT_EQ(enter("Sex", "2").first, "2");
    // A commit must match a listed code exactly, so "f" is refused under the "Field Value Error"
    // title.
    entry.txtItem = "f";
    entry.commit(grid);
    EXPECT_EQ(prompts->lastMessage().text(),
              "Value not found in the listed selections.  Please select an item from listed selections for 'Sex'.");
    EXPECT_EQ(prompts->lastMessage().title(), "Field Value Error");
    // With only the "No Choice List" line, "1" is not written (the row keeps "2") and the box's
    // maximum length reads 0.
    setValueListHook([](const FieldEditState&) { return QStringList{"No Choice List for This Field"}; });
    enter("Sex", "1");
    EXPECT_EQ(grid.text(rowOf("Sex"), 1), "2");
    EXPECT_EQ(entry.txtItemMaxLength, 0);
}

TEST_F(FieldEntryTest, ListPicksCancelAndNoChosenRow)
{
    setValueListHook([](const FieldEditState&) { return QStringList{" 1\t\tMale", " 2\t\tFemale", "no tab"}; });
    entry.chooseRow(grid, rowOf("Sex"), layout);
    // The expected maximum is the field's length of 1 plus 15.
    EXPECT_EQ(entry.txtItemMaxLength, 1 + 15);
    entry.pickLine(1);
    EXPECT_EQ(entry.txtItem, "2");
    entry.pickLine(2);
    EXPECT_EQ(entry.txtItem, "2");
    // cancel puts back the chosen row's current value.
    entry.cancel();
    EXPECT_EQ(entry.txtItem, "1");
    // After clear no row is chosen, so the commit writes nothing.
    entry.clear();
    entry.txtItem = "2";
    entry.commit(grid);
    EXPECT_EQ(grid.text(rowOf("Sex"), 1), "1");
}

TEST(FieldEntryNumbers, RewriteAndFormat)
{
    // IsPlainNumber takes a sign and one decimal point, but not an empty string. RewriteNumber
    // drops a plus sign, leading zeros and trailing fraction zeros, and gives "0" for negative
    // zero and for all zeros.
    EXPECT_TRUE(IsPlainNumber("-1.50"));
    EXPECT_FALSE(IsPlainNumber("1.2.3"));
    EXPECT_FALSE(IsPlainNumber(""));
    EXPECT_EQ(RewriteNumber("007"), "7");
    EXPECT_EQ(RewriteNumber("+7.50"), "7.5");
    EXPECT_EQ(RewriteNumber("-0.0"), "0");
    EXPECT_EQ(RewriteNumber("000"), "0");
    // FormatDateDigits takes the last four digits as the year and the two before them as the day.
    // It pads a one-digit month to two and leaves a longer month part whole, as "123" shows.
    EXPECT_EQ(FormatDateDigits("1152010"), "01/15/2010");
    EXPECT_EQ(FormatDateDigits("123152010"), "123/15/2010");
}
