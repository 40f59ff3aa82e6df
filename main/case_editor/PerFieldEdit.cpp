#include "main/case_editor/PerFieldEdit.h"

#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/ValuePanel.h"
#include "main/core/GridHelpers.h"

namespace quendle::case_editor {

namespace {

PerFieldEdit& hook()
{
    static PerFieldEdit edit;
    return edit;
}

StageUpdate& stageHook()
{
    static StageUpdate update;
    return update;
}

StageDerivation& derivationHook()
{
    static StageDerivation derivation;
    return derivation;
}

} // namespace

bool RunStageUpdate(core::FieldGrid& grid, const QString& recordText, bool derive)
{
    if (!stageHook())
        return true;
    return stageHook()(grid, recordText, derive);
}

void SetStageUpdate(StageUpdate update)
{
    stageHook() = std::move(update);
}

PerFieldEditResult RunPerFieldEdit(const PerFieldEditRequest& request)
{
    if (!hook())
        return {};
    return hook()(request);
}

void SetPerFieldEdit(PerFieldEdit edit)
{
    hook() = std::move(edit);
}

bool RunStageDerivation(core::FieldGrid& grid, const QString& recordText)
{
    if (!derivationHook())
        return false;
    return derivationHook()(grid, recordText);
}

void SetStageDerivation(StageDerivation derivation)
{
    derivationHook() = std::move(derivation);
}

bool PressStageKey(CaseController& controller)
{
    auto& s = caseEditorState();
    const int slot = core::gridState().giSelectedGrid;
    if (slot < 1 || slot > 3 || s.giEditField == 0 || !IsCSItem(s.giEditItemNumber))
        return false;
    const QString kind = controller.slotKind(slot);
    const QString record = kind == "M"   ? controller.consolidatedRecord()
                           : kind == "A" ? controller.abstractRecord()
                                         : QString();
    const bool derived = RunStageDerivation(controller.grid(slot), record);
    if (derived) {
        // Written or blanked, the slot counts as changed.
        s.gridChanged(slot) = true;
        s.gblnCSInputChanged = false;
    }
    controller.refreshRecordTexts();
    return derived;
}

} // namespace quendle::case_editor
