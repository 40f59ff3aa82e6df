/*
 * Tests, against a case database fixture, the controller behind the view-case window and then the
 * window itself. The controller checks the typed case number, fills the three grids and their
 * captions, and answers outline clicks and grid presses through its view slots. The window test
 * wraps a controller, shows case 55, and opens a comparison of two grids by highlighting one and
 * checking another's radio button.
 */
#include "main/case_editor/frmCompare.h"
#include "main/case_editor/frmViewCase.h"
#include "main/case_editor/frmViewCaseModel.h"
#include "main/fieldgrid/FieldGridView.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include "main/case_editor/testkit/CaseEditorFixture.h"

using namespace quendle;
using namespace quendle::case_editor;

namespace {

class ViewCaseControllerTest : public testkit::CaseEditorDb {
protected:
    // Gives the outline index of the node with this key, which is what outlineClick takes.
    int node(const ViewCaseController& v, const QString& key)
    {
        return v.outline().indexOfKey(key);
    }
};

TEST_P(ViewCaseControllerTest, LoadsReadOnlyWithoutALock)
{
    makeCase();
    ViewCaseController v(layout, factory);
    // Empty, zero and a number beyond the int range (99999999999 > 2147483647) are refused
    // quietly; the empty message list checks that nothing was shown.
    EXPECT_FALSE(v.enterCaseNumber(""));
    EXPECT_FALSE(v.enterCaseNumber("0"));
    EXPECT_FALSE(v.enterCaseNumber("99999999999"));
    EXPECT_TRUE(prompts->messages().empty());
    ASSERT_TRUE(v.enterCaseNumber("55"));
    EXPECT_EQ(v.shownCase(), 55);
    EXPECT_EQ(v.caption(1), "G1-Patient Summary");
    EXPECT_EQ(v.caption(2), "G2-Tumor Summary, TumSeq:01");
    EXPECT_EQ(v.caption(3), "G3-Abs#: 7001, H:42, TumSeq:01");
    EXPECT_EQ(v.view.gstrViewGridType[3], "A");
    EXPECT_EQ(v.view.gstrViewGridKey[3], "7001");
    // After a load no grid is selected yet, so the window has nothing highlighted.
    EXPECT_EQ(v.view.giViewSelectedGrid, 0);
    // No lock is taken.
    EXPECT_TRUE(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString().trimmed().isEmpty());
    // A case that does not exist keeps the one shown.
    EXPECT_FALSE(v.enterCaseNumber("56"));
    // Unlike a malformed number, a well-formed number with no case behind it is told to the user.
    EXPECT_FALSE(prompts->messages().empty());
    EXPECT_EQ(v.shownCase(), 55);
}

TEST_P(ViewCaseControllerTest, OutlineClicksFillTheChosenGrid)
{
    makeCase();
    ViewCaseController v(layout, factory);
    ASSERT_TRUE(v.enterCaseNumber("55"));
    // The flags are the three grid choices: here grid 2, but the root's Patient Summary is already
    // in grid 1, so the click is refused.
    v.outlineClick(node(v, "root"), {false, true, false});
    EXPECT_EQ(prompts->lastMessage().text(), "Patient Summary is already displayed in Grid 1.");
    v.outlineClick(node(v, "A:7002"), {false, false, false});
    EXPECT_EQ(prompts->lastMessage().text(), "Please select a grid for display first.");
    // Grids 1 and 3 are both set; the abstract lands in grid 3, whose caption has no hospital or
    // sequence for 7002.
    v.outlineClick(node(v, "A:7002"), {true, false, true});
    EXPECT_EQ(v.caption(3), "G3-Abs#: 7002 H:");
    EXPECT_EQ(v.view.gstrViewGridKey[3], "7002");
    v.outlineClick(node(v, "T02"), {true, false, false});
    EXPECT_EQ(v.caption(1), "G1-Tumor Summary, TumSeq:02");
    EXPECT_EQ(v.view.gstrViewGridType[1], "M");
    const auto shown = prompts->messages().size();
    // A project node fills no grid and raises no message.
    v.outlineClick(node(v, "PROJECT3"), {true, false, false});
    EXPECT_EQ(prompts->messages().size(), shown);
}

TEST_P(ViewCaseControllerTest, PressingAGridReadsItsNotes)
{
    makeCase();
    // Remarks are written before loading so that pressing grid 1 has a note to read.
    conn().execute("UPDATE PATIENTS SET REMARKS = 'patient note' WHERE PatientID = 55");
    ViewCaseController v(layout, factory);
    ASSERT_TRUE(v.enterCaseNumber("55"));
    v.gridPressed(1);
    EXPECT_EQ(v.view.giViewSelectedGrid, 1);
    EXPECT_EQ(caseEditorState().gstrViewPatientRemarks, "patient note");
    EXPECT_EQ(v.view.textWindow(), ViewCaseSlots::TextWindow::Notes);
}

QUENDLE_DB_TEST(ViewCaseControllerTest);

} // namespace

namespace {

class ViewCaseWindowTest : public testkit::CaseEditorDb {};

TEST_P(ViewCaseWindowTest, ShowsACaseAndComparesTwoOfItsGrids)
{
    makeCase();
    frmViewCase w(std::make_unique<ViewCaseController>(layout, factory), *prompts);
    w.resize(1100, 500);
    w.show();
    w.loadCase("55");
    EXPECT_EQ(w.fraGrid[3]->title(), "G3-Abs#: 7001, H:42, TumSeq:01");
    ASSERT_NE(w.outlinecase->topLevelItem(0), nullptr);
    EXPECT_EQ(w.outlinecase->topLevelItem(0)->text(0), "55 - DOE, JANE");
    EXPECT_GT(w.GridNum[1]->grid().rows(), 2);
    // Comparing before any grid is highlighted is refused.
    w.cmdCompare_Click();
    EXPECT_EQ(prompts->lastMessage().text(), "Please highlight a grid for comparison first.");
    w.gridPressed(1);
    // rbgrids[2] picks the partner grid; the comparison title below shows it is G3.
    w.rbgrids[2]->setChecked(true);
    w.cmdCompare_Click();
    auto* compare = w.findChild<frmCompare*>();
    ASSERT_NE(compare, nullptr);
    compare->compareOnce();
    EXPECT_EQ(compare->lblTitle->text(), "Comparison between G1-Patient Summary and G3-Abs#: 7001, H:42, TumSeq:01");
    EXPECT_EQ(compare->result().matched.text(0, 2), " G3 - [Field Value]");
    // The compare form is a child of w and is deleted here, before w goes out of scope.
    delete compare;
}

QUENDLE_DB_TEST(ViewCaseWindowTest);

} // namespace
