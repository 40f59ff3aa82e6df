/*
 * Tests the hook that runs the demo metafile's edits on a single value and its use by the case
 * editor. The fixture starts the edits engine on the shared delivered layout and stores a
 * preferences row named 'Codes' as the abstract configuration. It leaves the consolidated
 * configuration empty and then joins the subsystems. request() turns one value into a record text
 * that RunPerFieldEdit can check. Two tests call RunPerFieldEdit directly for slot kinds "A" and
 * "M", and a third commits Grade values through a CaseController. TearDown clears both hooks and
 * resets each state that SetUp touched.
 */
#include "main/SubsystemLinks.h"
#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/PerFieldEdit.h"
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/testkit/CoreDbFixture.h"
#include "main/edits/EditState.h"
#include "main/edits/EditsStartup.h"
#include "main/edits/testkit/EditsTestSupport.h"
#include "main/fieldgrid/GridHelpers.h"
#include "main/lookups/HospitalCountyLists.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/RecordText.h"
#include "platform/ui/ScriptedPrompter.h"
#include "setup/lib/RegistrySetup.h"

#include <gtest/gtest.h>

using namespace quendle;

namespace {

using core::testing::sharedDeliveredLayout;

// The program's edits engine started on the demo metafile, an abstract configuration over its set
// of codes and dates, and the subsystems joined.
class PerFieldEditLink : public core::testing::CoreDb {
protected:
    void SetUp() override
    {
        // The base fixture runs first, so conn() has a database before the preferences insert
        // below.
        CoreDb::SetUp();
        // The edits state is reset before InitEdits, so no configuration from an earlier test
        // survives into this one.
        edits::resetEditState();
        ui::setPrompter(prompter);
        auto& core = core::coreState();
        core.gobjLayout = sharedDeliveredLayout();
        core.giLayoutFieldCount = core.gobjLayout->FieldCount();
        core.gstrEditsLayout = "Quendle Record A";
        core.gstrAltEditsLayout = "Quendle Record C";
        core.gstrEditsMetafile = edits::testing::kDemoMetafile;
        // InitEdits reads the layout names and metafile set just above, so they must be assigned
        // before it runs. If it fails, the test stops here.
        ASSERT_TRUE(edits::InitEdits());
        // The row's ConfigName 'Codes' is what gstrAbstractConfig selects below. It ties that
        // configuration to the demo edit set and its date bounds.
        conn().execute("INSERT INTO preferences (configid, ConfigName, ApplyTo, EditSetName, LowerBDt, UpperDXDt, "
                       "UpperFUDt) VALUES (5, 'Codes', 'A', 'Quendle Demo - Codes and Dates', '01011973', "
                       "'12312030', '12312030')");
        edits::editState().gstrAbstractConfig = "Codes";
        // With no consolidated configuration, a request of slot kind "M" finds nothing to run. The
        // test of kind "M" relies on this.
        edits::editState().gstrConsolidatedConfig.clear();
        // Messages raised during setup are dropped, so the tests' checks of prompter->messages()
        // see only their own.
        prompter->clear();
        linkSubsystems();
    }
    void TearDown() override
    {
        // The hooks are cleared before the states are reset, so no later test calls into this
        // test's objects.
        case_editor::SetPerFieldEdit({});
        case_editor::SetStageUpdate({});
        ui::setPrompter(nullptr);
        case_editor::resetCaseEditorState();
        core::resetGridState();
        edits::resetEditState();
        CoreDb::TearDown();
    }
    // Every record carries item 220 as "2", then the tested item. When the item is 220 itself, the
    // second set overwrites the first: request(220, "7", "A") carries "7".
    case_editor::PerFieldEditRequest request(int item, const QString& value, const QString& kind)
    {
        const auto& layout = *sharedDeliveredLayout();
        dataobjects::FieldValues v(layout.FieldCount());
        v.set(layout.IndexOfItem(220), "2");
        v.set(layout.IndexOfItem(item), value);
        case_editor::PerFieldEditRequest r;
        r.fieldIndex = layout.IndexOfItem(item);
        r.itemNumber = item;
        r.value = value;
        r.slotKind = kind;
        r.recordText = dataobjects::buildRecordText(layout, v);
        return r;
    }
    std::shared_ptr<ui::ScriptedPrompter> prompter = std::make_shared<ui::ScriptedPrompter>();
};

TEST_P(PerFieldEditLink, AValueThatFailsAnEditGivesItsMessageAndOneThatPassesIsAccepted)
{
    const auto refused = case_editor::RunPerFieldEdit(request(220, "7", "A"));
    EXPECT_TRUE(refused.available);
    // Exactly one edit fails for this value, and its type label keeps its trailing padding.
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_EQ(refused.messages[0].editName, "Sex (NAACCR 220)");
    EXPECT_EQ(refused.messages[0].typeLabel, "Error:   ");
    EXPECT_FALSE(refused.messages[0].text.isEmpty());

    const auto accepted = case_editor::RunPerFieldEdit(request(220, "2", "A"));
    EXPECT_TRUE(accepted.available);
    EXPECT_TRUE(accepted.messages.empty());
    EXPECT_TRUE(prompter->messages().empty());
}

TEST_P(PerFieldEditLink, WithoutAConfigurationForTheSlotKindTheValuePassesAfterAMessage)
{
    const auto result = case_editor::RunPerFieldEdit(request(220, "7", "M"));
    // available is false and no edit messages come back. The value passes, and only the prompter's
    // notice is shown.
    EXPECT_FALSE(result.available);
    EXPECT_TRUE(result.messages.empty());
    ASSERT_EQ(prompter->messages().size(), 1u);
    EXPECT_EQ(prompter->messages()[0].text(), "No EDITS configuration has been selected for consolidated cases.");
}

TEST_P(PerFieldEditLink, TheCaseEditorRefusesAValueThatFailsAnEditWithItsMessage)
{
    const auto layout = sharedDeliveredLayout();
    dataobjects::createCaseTables(conn(), *layout);
    conn().execute("INSERT INTO PATIENTS (PatientID, LastName, FirstName) VALUES (1, 'DOE', 'JANE')");
    conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, SeqNumCentr) VALUES (11, 1, '00')");
    conn().execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID, MedRefID, SeqNumCentr, Status1, Status2, Grade) "
                   "VALUES (21, 1, 11, '00', 103, 0, '1')");
    core::coreState().gstrUserID = "AB ";
    core::DataServices().setMainConnection(sharedConn());
    core::DataServices().setUserID("AB");
    core::resetGridState();
    case_editor::resetCaseEditorState();
    auto factory = std::make_shared<dataobjects::RecordObjectFactory>(sharedConn(), layout);
    case_editor::CaseController c(layout, factory);
    c.enterCaseNumber("1");
    ASSERT_TRUE(c.hasCase());
    // Slot 3 must be an "A" slot, so that the 'Codes' configuration applies to it.
    ASSERT_EQ(c.slotKind(3), "A");
    const int grade = core::FindGridRow(c.grid(3), "Grade");
    ASSERT_GT(grade, 0);
    auto put = [&](const QString& typed) {
        c.selectField(3, grade);
        c.typeValue(typed);
        return c.commitValue();
    };
    prompter->clear();
    // commitValue returns false and the grid keeps the stored Grade "1" from the ABSTRACTS row.
    EXPECT_FALSE(put("X"));
    ASSERT_FALSE(prompter->messages().empty());
    EXPECT_EQ(prompter->lastMessage().title(), "Edit Error in " + layout->FieldTitle(layout->IndexOfField("Grade")));
    EXPECT_FALSE(prompter->lastMessage().text().isEmpty());
    EXPECT_EQ(c.grid(3).text(grade, 1), "1");

    prompter->clear();
    EXPECT_TRUE(put("3"));
    EXPECT_TRUE(prompter->messages().empty());
    EXPECT_EQ(c.grid(3).text(grade, 1), "3");
    // The accepted value marks slot 3 as changed.
    EXPECT_TRUE(c.slotChanged(3));
}

QUENDLE_DB_TEST(PerFieldEditLink);

} // namespace
