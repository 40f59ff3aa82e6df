/*
 * Keeps one replaceable call for each of three hooks (per-field edits, stage update, stage
 * derivation) that other subsystems install. Each Set function stores a std::function in a static
 * slot, and each Run function calls it or gives a fixed default when the slot is empty.
 * PressStageKey picks the selected slot's record text and calls the derivation hook.
 */
#include "main/case_editor/PerFieldEdit.h"

#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/ValuePanel.h"
#include "main/fieldgrid/GridHelpers.h"
#include "platform/dataobjects/NAACCRInfo.h"

namespace quendle::case_editor {

namespace {

// The installed call of each kind (each hook type is a distinct std::function).
template <typename Hook>
Hook& hook()
{
    // A function-local static per template instantiation, so each hook type gets its own slot; it
    // stays empty until the matching Set call.
    static Hook installed;
    return installed;
}

} // namespace

bool RunStageUpdate(core::FieldGrid& grid, const QString& recordText, bool derive)
{
    // Empty hook: the grid is left as it is and the update counts as succeeded.
    if (!hook<StageUpdate>())
        return true;
    return hook<StageUpdate>()(grid, recordText, derive);
}

void SetStageUpdate(StageUpdate update)
{
    hook<StageUpdate>() = std::move(update);
}

PerFieldEditResult RunPerFieldEdit(const PerFieldEditRequest& request)
{
    // Default result: available false and no messages, so the value passes unchecked.
    if (!hook<PerFieldEdit>())
        return {};
    return hook<PerFieldEdit>()(request);
}

void SetPerFieldEdit(PerFieldEdit edit)
{
    hook<PerFieldEdit>() = std::move(edit);
}

bool RunStageDerivation(core::FieldGrid& grid, const QString& recordText)
{
    // Empty hook: F5 did nothing.
    if (!hook<StageDerivation>())
        return false;
    return hook<StageDerivation>()(grid, recordText);
}

void SetStageDerivation(StageDerivation derivation)
{
    hook<StageDerivation>() = std::move(derivation);
}

bool PressStageKey(CaseController& controller)
{
    auto& s = caseEditorState();
    const int slot = core::gridState().giSelectedGrid;
    // Only grid slots 1 to 3, only while a field is being edited, and only for an item IsCSItem
    // accepts.
    if (slot < 1 || slot > 3 || s.giEditField == 0 || !IsCSItem(s.giEditItemNumber))
        return false;
    const QString kind = controller.slotKind(slot);
    // "M" takes the consolidated record and "A" the abstract record; any other kind, such as a
    // patient slot, gets an empty text.
    const QString record = kind == "M"   ? controller.consolidatedRecord()
                           : kind == "A" ? controller.abstractRecord()
                                         : QString();
    const bool derived = RunStageDerivation(controller.grid(slot), record);
    if (derived) {
        // Written or blanked, the slot counts as changed.
        s.gridChanged(slot) = true;
        s.gblnCSInputChanged = false;
    }
    // Runs whether or not a derivation ran.
    controller.refreshRecordTexts();
    return derived;
}

} // namespace quendle::case_editor
