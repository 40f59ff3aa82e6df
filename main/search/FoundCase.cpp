/*
 * Opens a search result row in the case editor for viewing or updating. It checks the user's
 * rights first, then that the row is a case, then that no one else holds it. Every outside action
 * goes through CaseOpenServices, so tests can give their own. programCaseOpenServices wires these
 * to the program's rights check, lock check, notice window and editor windows.
 */
#include "main/search/FoundCase.h"

#include "main/case_editor/CaseEditorState.h"
#include "main/case_editor/CaseNotices.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/case_editor/frmViewCase.h"
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/ErrorReporter.h"
#include "main/core/Rights.h"
#include "platform/ui/Prompter.h"

namespace quendle::search {

std::function<void(std::int64_t)>& caseViewOpener()
{
    // A function-local static, returned by reference so callers can replace the opener for the
    // whole program.
    static std::function<void(std::int64_t)> opener = [](std::int64_t caseId) { case_editor::OpenViewCase(caseId); };
    return opener;
}

OpenOutcome openFoundCase(ui::Prompter& prompter, const ResultRow* row, bool forUpdate, const CaseOpenServices& services)
{
    if (!row)
        return OpenOutcome::NoRow;
    const QString denied = QStringLiteral("Access Denied");
    if (forUpdate) {
        if (!services.hasRight(core::kEditor)) {
            prompter.msgBox("You do not have authorization to use the Case Update facility. [EDITOR]", ui::Buttons::OK,
                            ui::Icon::Critical, denied);
            return OpenOutcome::Refused;
        }
    } else {
        bool granted = false;
        // hasRight comes before || in each step, so all three rights are asked even after one
        // grants access.
        for (long level : {core::kViewer, core::kEditor, core::kLinker})
            granted = services.hasRight(level) || granted;
        if (!granted) {
            prompter.msgBox("You do not have authorization to use this facility. [VIEWER]", ui::Buttons::OK,
                            ui::Icon::Critical, denied);
            return OpenOutcome::Refused;
        }
    }
    // The right is checked before the row kind, so a refused user never sees the notice.
    if (!row->isCase()) {
        services.notice(QStringLiteral("Update Analytic cases only!"));
        return OpenOutcome::NotACase;
    }
    if (services.isCaseLocked(row->id))
        return OpenOutcome::Locked;
    // An id text that is not a number converts to 0 and ends as NoRow, but only after the lock
    // check.
    const std::int64_t caseId = row->id.trimmed().toLongLong();
    if (caseId == 0)
        return OpenOutcome::NoRow;
    (forUpdate ? services.openUpdate : services.openView)(caseId);
    return OpenOutcome::Opened;
}

CaseOpenServices programCaseOpenServices(ui::Prompter& prompter)
{
    CaseOpenServices s;
    // The prompter is captured by reference and must outlive the returned services.
    s.hasRight = [&prompter](long level) {
        return core::ValidateAccess(core::coreState().gstrUserID, level, core::PrompterShow(prompter));
    };
    s.isCaseLocked = [](const QString& id) { return core::DataServices().isCaseLocked(id); };
    s.notice = [](const QString& text) { case_editor::frmInstantMsgBox::flash(text); };
    s.openView = [](std::int64_t caseId) {
        // The editor's case id is set before the window opens, so the window finds it on opening.
        case_editor::caseEditorState().glngCaseID = caseId;
        caseViewOpener()(caseId);
    };
    s.openUpdate = [](std::int64_t caseId) {
        case_editor::caseEditorState().glngCaseID = caseId;
        case_editor::frmUpdateCase::Open();
    };
    return s;
}

} // namespace quendle::search
