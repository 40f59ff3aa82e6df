#include "main/case_editor/PerFieldEdit.h"

#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/ValuePanel.h"
#include "main/core/GridHelpers.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

namespace quendle::case_editor {

namespace {

// The installed call of each kind (each hook type is a distinct std::function).
template <typename Hook>
Hook& hook()
{
    static Hook installed;
    return installed;
}

} // namespace

bool RunStageUpdate(core::FieldGrid& grid, const QString& recordText, bool derive)
{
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

void SetSchemaTableLookup(SchemaTableLookup lookup)
{
    hook<SchemaTableLookup>() = std::move(lookup);
}

bool OpenSchemaTableLookup(const CaseController& controller)
{
    const auto& s = caseEditorState();
    if (s.giEditField == 0)
        return false;
    // The list name before "(", the argument up to ")" and cut at its first ",".
    const QString& spec = s.gstrEditLookupSpec;
    QString name = spec;
    QString argument;
    const qsizetype open = spec.indexOf('(');
    const qsizetype close = spec.indexOf(')');
    if (open >= 0 && close >= 0) {
        name = spec.left(open);
        argument = spec.mid(open + 1, close - open - 1).section(',', 0, 0);
    }
    if (name.trimmed().compare("COLLABLOOKUP", Qt::CaseInsensitive) != 0)
        return false;
    const auto& layout = *controller.layout();
    const auto value = [&](const char* field) {
        const int i = layout.IndexOfField(field);
        return i > 0 ? layout.Value(i) : QString();
    };
    const QString site = value("PSite");
    const QString histology = value("HistTypeICDO3");
    if (site.isEmpty() || histology.isEmpty()) {
        ui::prompter().msgBox("Cannot get the lookup since either Primary Site or Histology Type or both are missing.",
                              ui::Buttons::OK, ui::Icon::Information, "Tallowin");
        return true;
    }
    bool ok = false;
    const int table = argument.trimmed().toInt(&ok);
    if (!ok)
        throw AppError(13, "txtItem_KeyDown", "The lookup of " + s.gstrEditFieldName + " names no table number.");
    if (hook<SchemaTableLookup>())
        hook<SchemaTableLookup>()(site, histology, table, layout.FieldTitle(s.giEditFieldIndex));
    return true;
}

} // namespace quendle::case_editor
