/*
 * Maps grid slots 1 to 3 onto their changed flags and keeps one process-wide CaseEditorState,
 * created on first use. The reset replaces every field with its default.
 */
#include "main/case_editor/CaseEditorState.h"

#include "platform/error/AppError.h"

namespace quendle::case_editor {

bool& CaseEditorState::gridChanged(int slot)
{
    switch (slot) {
    case 1:
        return gblnGrid1Changed;
    case 2:
        return gblnGrid2Changed;
    case 3:
        return gblnGrid3Changed;
    default:
        // Slot 0 or any slot above 3 throws instead of returning a flag.
        throw AppError(errnum::SubscriptOutOfRange, "CaseEditorState", "Subscript out of range");
    }
}

CaseEditorState& caseEditorState()
{
    static CaseEditorState state;
    return state;
}

void resetCaseEditorState()
{
    caseEditorState() = CaseEditorState();
}

} // namespace quendle::case_editor
