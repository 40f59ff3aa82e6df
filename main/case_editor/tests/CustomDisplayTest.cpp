/*
 * Checks that LoadCustomDisplay turns rows of a DisplayFields table into the grid state's in-view
 * flags, one flag per layout field index. If the table is missing or empty, no field is flagged
 * and no message is shown. Repeated or unknown item numbers are passed over quietly, and a table
 * without the expected columns gives exactly one error prompt. The last test reaches the same
 * loader through the program hook installed by the case editor.
 */
#include "main/case_editor/CustomDisplay.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/core/ProgramHooks.h"

using namespace quendle;
using namespace quendle::case_editor;

namespace {

class CustomDisplayTest : public testkit::CaseEditorDb {
protected:
    // Lists the indices whose gblnFieldInView flag is set, in ascending index order, whatever
    // order the table rows had.
    std::vector<int> inView()
    {
        std::vector<int> out;
        const auto& flags = core::gridState().gblnFieldInView;
        for (std::size_t i = 0; i < flags.size(); ++i) {
            if (flags[i])
                out.push_back(int(i));
        }
        return out;
    }
};

TEST_P(CustomDisplayTest, ReadsTheChosenFields)
{
    // Without the table: nothing, and nothing said.
    LoadCustomDisplay(conn(), *layout);
    EXPECT_TRUE(inView().empty());
    EXPECT_TRUE(prompts->messages().empty());
    conn().execute("CREATE TABLE DisplayFields (naaccr_item_no INTEGER, FieldSequence INTEGER, Protected SMALLINT)");
    LoadCustomDisplay(conn(), *layout);
    EXPECT_TRUE(inView().empty());
    // Rows in any order, twice the same item, an item the layout lacks.
    conn().execute("INSERT INTO DisplayFields VALUES (400, 2, 0), (2230, 0, -1), (400, 1, 0), (7777, 3, 0)");
    LoadCustomDisplay(conn(), *layout);
    // Item 400 is listed twice and item 7777 is not in the layout, yet only these two fields are
    // flagged.
    std::vector<int> expected{index("PSite"), index("LastName")};
    // Sorted because inView returns indices in ascending order, not in FieldSequence order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inView(), expected);
    EXPECT_TRUE(prompts->messages().empty());
}

TEST_P(CustomDisplayTest, AFailureIsShown)
{
    // A text-typed item column still loads without any message.
    conn().execute("CREATE TABLE DisplayFields (naaccr_item_no VARCHAR(10), FieldSequence INTEGER)");
    LoadCustomDisplay(conn(), *layout);
    EXPECT_TRUE(prompts->messages().empty());
    conn().execute("DROP TABLE DisplayFields");
    conn().execute("CREATE TABLE DisplayFields (other INTEGER)");
    // Without the expected columns the load fails, and the result is a single prompt with this
    // error text and the program's title.
    LoadCustomDisplay(conn(), *layout);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_TRUE(prompts->lastMessage().text().startsWith("Error occurred in LoadCustomDisplay.\n"));
    EXPECT_EQ(prompts->lastMessage().title(), "Quendle");
}

TEST_P(CustomDisplayTest, StartUpLoadsItThroughTheHook)
{
    conn().execute("CREATE TABLE DisplayFields (naaccr_item_no INTEGER, FieldSequence INTEGER, Protected SMALLINT)");
    conn().execute("INSERT INTO DisplayFields VALUES (390, 0, 0)");
    installCaseEditor();
    core::programHooks().LoadCustomDisplay();
    // The hooks are reset right after the call; the flags set through the hook remain for the
    // check below.
    core::resetProgramHooks();
    EXPECT_EQ(inView(), std::vector<int>{index("DxDate")});
}

QUENDLE_DB_TEST(CustomDisplayTest);

} // namespace
