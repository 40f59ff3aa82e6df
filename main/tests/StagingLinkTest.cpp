/*
 * Tests how the staging layer works with the case editor. The save step derives the stage items
 * into a tumour grid, and the stage key shows the result window. The blanking writer reaches the
 * Update Case window's grid slots, and a schema table lookup fills the value box. The fixture
 * makes the layout the main one and resets the grid, case editor and staging state. It installs a
 * scripted staging library and scripts the prompts before joining the subsystems. TearDown removes
 * the library and grid slot, then resets state in reverse order.
 */
#include "main/SubsystemLinks.h"
#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/PerFieldEdit.h"
#include "main/case_editor/PickLists.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/core/CoreState.h"
#include "main/core/testkit/RegistryTest.h"
#include "main/edits/EditState.h"
#include "main/fieldgrid/FieldGrid.h"
#include "main/fieldgrid/GridHelpers.h"
#include "main/lookups/HospitalCountyLists.h"
#include "main/staging/CaseEditorLink.h"
#include "main/staging/CollabStage.h"
#include "main/staging/frmCollabLookup.h"
#include "main/staging/frmCollabResult.h"
#include "main/staging/testkit/StagingTestSupport.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::staging::testkit;

namespace {

// The staging layer answering from a script, the program's layout of the stage items, and the
// subsystems joined.
class StagingLink : public core::testing::RegistryTest {
protected:
    // The base registry is set up first, and the subsystems are joined last, after every state is
    // reset and the scripted library is installed.
    void SetUp() override
    {
        RegistryTest::SetUp();
        useAsMain(layout);
        core::resetGridState();
        case_editor::resetCaseEditorState();
        // giCSCalculation holds 7 for the whole test and is put back to 0 in TearDown.
        edits::editState().giCSCalculation = 7;
        staging::resetStagingState();
        staging::setStagingLibrary(lib);
        scriptPrompts();
        linkSubsystems();
    }
    void TearDown() override
    {
        // The grid slot and library are detached before the states are reset, and the base
        // registry is torn down last.
        staging::setCaseEditorGridSlot({});
        staging::setStagingLibrary(nullptr);
        edits::editState().giCSCalculation = 0;
        case_editor::resetCaseEditorState();
        core::resetGridState();
        RegistryTest::TearDown();
    }
    // A tumour slot's grid: the date of diagnosis and the derived items, DerivedT holding 99.
    static core::FieldGrid grid()
    {
        // Each row holds six cells, with the item name first and its value in column 1.
        core::FieldGrid g("GridNum2", 1, 6);
        g.addRow({"DxDate", "01/15/2010", "390", "1", "0", ""});
        // The derived items start with an empty value cell.
        for (const char* n : {"CSVer1st", "CSVerLatest", "DerivedTNMFlag", "DerivedT", "DerivedSS1977"})
            g.addRow({n, "", "", "", "0", ""});
        // DerivedT is preset to 99, so a test can tell an untouched grid (99) from a blanked one
        // ("") or a derived one ("10").
        g.setText(core::FindGridRow(g, "DerivedT"), 1, "99");
        return g;
    }
    static QString value(const core::FieldGrid& g, const QString& name)
    {
        // Finds the row by item name and reads its value cell.
        return g.text(core::FindGridRow(g, name), 1);
    }
    // The diagnosis date falls in 2010, after the 2004 limit that the stage key refuses.
    QString record() { return csRecord(*layout, {{"DxDate", "01152010"}, {"PSite", "C509"}}); }

    std::shared_ptr<dataobjects::NAACCRInfo> layout = std::make_shared<dataobjects::NAACCRInfo>(csLayout());
    std::shared_ptr<ScriptedStagingLibrary> lib = std::make_shared<ScriptedStagingLibrary>();
};

TEST_P(StagingLink, TheSaveStepDerivesThroughTheStagingLayer)
{
    auto g = grid();
    // With the last argument true the scripted library is called, so DerivedT becomes 10 and
    // CSVerLatest becomes T01.02.
    EXPECT_TRUE(case_editor::RunStageUpdate(g, record(), true));
    EXPECT_EQ(value(g, "DerivedT"), "10");
    EXPECT_EQ(value(g, "CSVerLatest"), "T01.02");

    // With these flags the library run fails, so RunStageUpdate returns false and DerivedT goes
    // from 99 to blank.
    lib->flags = 0x2;
    auto failed = grid();
    EXPECT_FALSE(case_editor::RunStageUpdate(failed, record(), true));
    EXPECT_EQ(value(failed, "DerivedT"), "");

    lib->calls = 0;
    auto early = grid();
    // With the last argument false the library is never called (calls stays 0), yet the call
    // succeeds and DerivedT is still blanked from 99.
    EXPECT_TRUE(case_editor::RunStageUpdate(early, record(), false));
    EXPECT_EQ(lib->calls, 0);
    EXPECT_EQ(value(early, "DerivedT"), "");
}

TEST_P(StagingLink, TheStageKeyShowsTheResultWindowAndWritesTheGrid)
{
    bool shown = false;
    // The zero timer fires only once an event loop runs inside RunStageDerivation. It records
    // whether the result window exists at that moment and closes it.
    QTimer::singleShot(0, [&] {
        shown = staging::frmCollabResult::exists();
        if (shown)
            staging::frmCollabResult::instance()->close();
    });
    auto g = grid();
    EXPECT_TRUE(case_editor::RunStageDerivation(g, record()));
    // Closed windows are deleted now, so none outlives this case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown);
    EXPECT_EQ(value(g, "DerivedT"), "10");
    EXPECT_TRUE(prompts->messages().empty());

    // Diagnosed before 2004: only the refusal, no window.
    auto early = grid();
    // With a 2003 diagnosis only the refusal message appears, and the grid keeps its 99.
    EXPECT_FALSE(case_editor::RunStageDerivation(early, csRecord(*layout, {{"DxDate", "01152003"}})));
    EXPECT_EQ(prompts->lastMessage().text(), staging::kPre2004Refusal);
    EXPECT_EQ(value(early, "DerivedT"), "99");
}

TEST_P(StagingLink, TheGridWritersReachTheUpdateCaseWindowsSlots)
{
    // No Update Case window is open, so blanking grid 2 gives exactly one error message, ending in
    // (5).
    staging::BlankCSFields(2);
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_EQ(prompts->messages()[0].text(),
              "Error occurred in blanking out CS fields.\r\nThe Update Case window is not open.(5)");

    dataobjects::createCaseTables(conn(), *layout);
    auto factory = std::make_shared<dataobjects::RecordObjectFactory>(sharedConn(), layout);
    {
        // The window lives in this scope, so it is destroyed before the deferred deletes are
        // flushed.
        case_editor::frmUpdateCase window(std::make_unique<case_editor::CaseController>(layout, factory));
        auto& slot = window.controller().grid(2);
        slot = grid();
        // BlankCSFields(0) is called while grid 2 is selected. The test expects slot 2 to be
        // blanked and marked changed, with no message.
        core::gridState().giSelectedGrid = 2;
        prompts->clear();
        staging::BlankCSFields(0);
        EXPECT_TRUE(prompts->messages().empty());
        EXPECT_EQ(value(window.controller().grid(2), "DerivedT"), "");
        EXPECT_TRUE(case_editor::caseEditorState().gridChanged(2));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(StagingLink, ASchemaTableCodeGoesIntoTheUpdateCaseWindowsValueBox)
{
    // The demo fixture library replaces the scripted one for this lookup.
    staging::setStagingLibrary(staging::FixtureStagingLibrary::demo());
    dataobjects::createCaseTables(conn(), *layout);
    auto factory = std::make_shared<dataobjects::RecordObjectFactory>(sharedConn(), layout);
    // The window is made on the heap with WA_DeleteOnClose, so closing it and flushing deferred
    // deletes removes it.
    auto* window = new case_editor::frmUpdateCase(std::make_unique<case_editor::CaseController>(layout, factory));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The field pressed: CS Extension, whose list is schema table 2; the row press stored the
    // record's site and histology.
    auto& s = case_editor::caseEditorState();
    // This sets the state the field's row press would leave: edit field and item number both 2810,
    // the CSExt field index, and the lookup spec naming schema table 2.
    s.giEditField = s.giEditItemNumber = 2810;
    s.giEditFieldIndex = layout->IndexOfField("CSExt");
    s.gstrEditLookupSpec = "COLLABLOOKUP(2)";
    layout->SetValue(layout->IndexOfField("PSite"), "C504");
    layout->SetValue(layout->IndexOfField("HistTypeICDO3"), "8500");
    // F4 reports StageTable and opens an frmCollabLookup as a child of the window, visible and
    // with at least one row.
    EXPECT_EQ(case_editor::UpdateCaseF4(window->controller(), window), case_editor::PickListOpened::StageTable);
    auto* lookup = window->findChild<staging::frmCollabLookup*>();
    ASSERT_NE(lookup, nullptr);
    EXPECT_TRUE(lookup->isVisible());
    ASSERT_GT(lookup->MSFlexGrid1->rowCount(), 0);
    EXPECT_EQ(lookup->lblTable->text(), layout->FieldTitle(layout->IndexOfField("CSExt")));
    lookup->MSFlexGrid1->setCurrentCell(0, 0);
    // Clicking the first row writes its code, "000", into the controller's value panel.
    emit lookup->MSFlexGrid1->cellClicked(0, 0);
    EXPECT_EQ(window->controller().valuePanel().text, "000");
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Once the window has closed and been deleted, no lookup window survives as a top-level
    // widget.
    for (auto* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<staging::frmCollabLookup*>(w), nullptr);
}

QUENDLE_DB_TEST(StagingLink);

} // namespace
