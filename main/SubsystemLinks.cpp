#include "main/SubsystemLinks.h"

#include "main/case_editor/CaseController.h"
#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/NonAnalytic.h"
#include "main/case_editor/PerFieldEdit.h"
#include "main/case_editor/PickLists.h"
#include "main/case_editor/SavePrompt.h"
#include "main/case_editor/ValuePanel.h"
#include "main/case_editor/frmText.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/core/CoreState.h"
#include "main/core/RecordLayout.h"
#include "main/edits/EditRun.h"
#include "main/edits/EditState.h"
#include "main/edits/EditsCommands.h"
#include "main/fieldgrid/GridHelpers.h"
#include "main/linkage/LinkageCalls.h"
#include "main/lookups/ValidationTables.h"
#include "main/projects/FieldEntry.h"
#include "main/projects/NonAnalyticUpdate.h"
#include "main/projects/frmSPSICU.h"
#include "main/staging/CaseEditorLink.h"
#include "main/staging/CollabStage.h"
#include "main/staging/frmCollabResult.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QPointer>

namespace quendle {

namespace {

// The value panel's check: the single-field edits of the loaded configuration.
case_editor::PerFieldEditResult runSingleFieldEdits(const case_editor::PerFieldEditRequest& request)
{
    case_editor::PerFieldEditResult result;
    const edits::SingleFieldCheck check = edits::editsRunSingle(request.fieldIndex, request.recordText, request.slotKind);
    result.available = check.ran;
    const auto& messages = edits::editState().gEditMessages;
    for (std::size_t i = 1; i <= std::size_t(check.messages) && i < messages.size(); ++i)
        result.messages.push_back({messages[i].TypeLabel, messages[i].Text, messages[i].EditName});
    return result;
}

// The Update Case window's grid of a slot (0: the selected one), marked changed first.
core::FieldGrid& updateCaseGrid(int slot)
{
    auto* window = qobject_cast<case_editor::frmUpdateCase*>(ui::WindowRegistry::instance().find("frmZUR"));
    if (!window)
        throw AppError(errnum::InvalidProcedureCall, "CaseEditorGrid", "The Update Case window is not open.");
    const int n = slot == 0 ? core::gridState().giSelectedGrid : slot;
    if (n < 1 || n > 3)
        throw AppError(errnum::InvalidProcedureCall, "CaseEditorGrid", "No grid is selected.");
    case_editor::caseEditorState().gridChanged(n) = true;
    return window->controller().grid(n);
}

// ---- The non-analytic abstract window over the case editor's loaders ----

db::Connection& mainConnection()
{
    const auto& main = core::coreState().gconMain;
    if (!main)
        throw AppError(errnum::ObjectNotSet, "NonAnalytic", "Object variable or With block variable not set");
    return *main;
}

std::vector<projects::ProjectLine> projectLines(const std::vector<case_editor::ListLine>& list)
{
    std::vector<projects::ProjectLine> lines;
    lines.reserve(list.size());
    for (const auto& l : list)
        lines.push_back({l.text, l.data});
    return lines;
}

projects::OpenedAbstract loadNonAnalyticAbstract(core::FieldGrid& grid, std::int64_t absRefId)
{
    std::shared_ptr<dataobjects::Abstracts> abstracts =
        case_editor::LoadAbstractRecord(core::RecordFactory(), grid, absRefId);
    if (abstracts->IsEOF())
        throw AppError(errnum::NoCurrentRecord, "LoadAbstractRecord", "The abstract no longer exists.");
    return {case_editor::caseEditorState().gblnProjectFlags, std::move(abstracts)};
}

// Saved over the abstract as the window read it: what another user saved since is not written
// over, and the audit compares with the values the window showed.
void saveNonAnalyticAbstract(std::int64_t absRefId, const core::FieldGrid& grid, dataobjects::Abstracts* asRead)
{
    if (!asRead || asRead->IsEOF())
        throw AppError(errnum::NoCurrentRecord, "SaveAbstractGrid",
                       "The abstract " + QString::number(absRefId) + " is not open.");
    case_editor::SaveAbstractGrid(*asRead, grid, *core::RecordFactory().GetNAACCRInfo());
}

// The choice lines of the field chosen in the non-analytic window: the case editor's value-list
// set-up over that field alone (no collaborative-stage hint; counties get the pick-list hint).
QStringList nonAnalyticValueList(const projects::FieldEditState& field)
{
    // A shown pick list belongs to the field chosen before; the stage table window stays.
    case_editor::HidePickLists(false);
    const auto& core = core::coreState();
    if (!core.gobjLayout)
        return {};
    case_editor::CaseEditorState state;
    state.giEditItemNumber = field.giEditItemNumber;
    state.giEditFieldIndex = field.giEditFieldIndex;
    state.giEditFieldLength = field.giEditFieldLength;
    state.gstrEditDataType = field.gstrEditDataType;
    state.gstrEditEntryCheck = field.gstrEditEntryCheck;
    state.gstrEditLookupSpec = field.gstrEditLookupSpec;
    state.gstrEditFieldName = field.gstrEditFieldName;
    state.gstrEditCurrentValue = field.gstrEditCurrentValue;
    state.giEditField = field.giEditField;
    state.giEditRow = field.giEditRow;
    case_editor::ValuePanel panel;
    case_editor::PrepareValuePanel(panel, state, *core.gobjLayout, core::validationTableCache(), core.gconControl.get(),
                                   0);
    return panel.items;
}

// F4 in the non-analytic window: the case editor's pick lists for the chosen field, handing the
// code back to that window; the stage tables are not offered there.
void installNonAnalyticPickLists(const projects::PickListBinding& binding)
{
    case_editor::PickListReceiver receiver;
    receiver.owner = binding.window;
    receiver.setValue = binding.setCode;
    receiver.pressOk = binding.confirm;
    const QString caller = QString::fromLatin1(case_editor::kNonAnalyticCaller);
    case_editor::InstallPickLists(caller, binding.valueBox, std::move(receiver), [binding, caller] {
        const projects::FieldEditState field = binding.field();
        auto request = case_editor::FieldPickListRequest(*binding.layout, field.giEditFieldIndex,
                                                         field.gstrEditLookupSpec, field.giEditItemNumber,
                                                         field.gstrEditFieldName, caller, binding.window);
        request.stageTable = false;
        case_editor::OpenPickList(request, ui::prompter());
    });
}

// The Text window over the open abstract's long texts (loaded with its record); true when its
// Save ran. The window's own save of the abstract follows.
bool editNonAnalyticText(std::int64_t, const QString& caption)
{
    const auto& layout = core::coreState().gobjLayout;
    if (!layout)
        throw AppError(errnum::ObjectNotSet, "frmText", "Object variable or With block variable not set");
    auto& s = case_editor::caseEditorState();
    case_editor::TextWindowModel model(*layout, case_editor::TextMode::NonAnalytic,
                                       [&s] { return &s.gstrAbstractTexts; }, caption);
    // The non-analytic window, looked at again once the Text window is answered: a window gone
    // meanwhile saves nothing.
    const QPointer<QWidget> owner = ui::WindowRegistry::instance().find(QStringLiteral("frmSPSICU"));
    const bool shownOverIt = owner;
    case_editor::frmText window(model, ui::prompter());
    ui::execQuestion(window);
    return model.textSaved() && (owner || !shownOverIt);
}

void joinNonAnalyticWindow()
{
    projects::setValueListHook(nonAnalyticValueList);
    projects::setPickListHook(installNonAnalyticPickLists);
    auto& s = projects::nonAnalyticServices();
    s.loadAbstract = loadNonAnalyticAbstract;
    s.saveAbstract = saveNonAnalyticAbstract;
    s.editText = editNonAnalyticText;
    // The case editor's Save Options prompt; this window sets no line of its own in it.
    s.saveOptions = [] {
        QString dialogText;
        return case_editor::AskSaveChanges(dialogText, QApplication::activeWindow());
    };
    s.projectAbstracts = [](std::int64_t projectId, bool ignorePriority) {
        std::vector<case_editor::ListLine> list;
        case_editor::LoadProjectAbstracts(mainConnection(), list, projectId, ignorePriority);
        return projectLines(list);
    };
    s.voidedAbstracts = [] {
        std::vector<case_editor::ListLine> list;
        case_editor::LoadVoidedAbstracts(mainConnection(), list);
        return projectLines(list);
    };
    s.loadOutline = [](std::int64_t absRefId) {
        std::vector<case_editor::OutlineLine> lines;
        std::vector<projects::OutlineEntry> outline;
        // A failure was shown; the outline stays empty.
        if (case_editor::LoadAbstractOutline(mainConnection(), absRefId, lines) != case_editor::kLoadOk)
            return outline;
        for (const auto& l : lines)
            outline.push_back({l.text, l.indent});
        return outline;
    };
}

} // namespace

void linkSubsystems()
{
    linkage::setStagingCall([](QString& recordText, dataobjects::Tumor& tumor) {
        const staging::CSStagingOutcome outcome = staging::StageConsolidatedRecord(recordText, tumor);
        return linkage::StagingResult{outcome.failed, outcome.errorText};
    });
    // The Active EDITS command acts on the update-case window's selected grid.
    edits::setSelectedGridKindSource([] {
        const core::GridState& grids = core::gridState();
        const int slot = grids.giSelectedGrid;
        return grids.giActiveCaseForm == 1 && slot >= 1 && slot <= 3 ? grids.gstrGridType[size_t(slot)] : QString();
    });
    case_editor::SetPerFieldEdit(runSingleFieldEdits);
    // Collaborative staging of the case editor's grids: F5, and the step before a save.
    case_editor::SetStageDerivation([](core::FieldGrid& grid, const QString& record) {
        return staging::DeriveStageIntoGrid(grid, record, staging::ShowCSResult);
    });
    case_editor::SetStageUpdate(staging::StageGridBeforeSave);
    // After an interactive linkage or an accepted review the user may go on in Update Case.
    linkage::setCaseEditorCall([](std::int64_t caseId, std::int64_t absRefId, std::int64_t medRefId) {
        case_editor::OpenUpdateCase(caseId, absRefId, medRefId);
    });
    staging::setCaseEditorGridSlot(updateCaseGrid);
    joinNonAnalyticWindow();
}

} // namespace quendle
