#include "main/ProgramAssembly.h"

#include "main/SubsystemLinks.h"
#include "main/adhoc/QueryWindows.h"
#include "main/admin/AdminInstall.h"
#include "main/case_editor/CustomDisplay.h"
#include "main/case_editor/frmReKey.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/core/Connections.h"
#include "main/core/CoreState.h"
#include "main/edits/EditsCommands.h"
#include "main/edits/EditsStartup.h"
#include "main/extracts/frmExtractParams.h"
#include "main/import/ImportLinkage.h"
#include "main/import/frmQndImport.h"
#include "main/linkage/LinkageStartup.h"
#include "main/linkage/LogicEngineCalls.h"
#include "main/lookups/HospitalCountyLists.h"
#include "main/lookups/Lookups.h"
#include "main/pending/PendingLinkage.h"
#include "main/pending/frmPending.h"
#include "main/projects/ProjectCommands.h"
#include "main/reference/ReferenceInstall.h"
#include "main/reports/ReportsInstall.h"
#include "main/search/SearchInstall.h"
#include "platform/ui/WindowKeys.h"

namespace quendle {

void installProgram()
{
    // Enter and Escape do in every window what the window names, before any window opens.
    ui::installWindowKeys();
    edits::installProgramHooks();
    edits::installEditsCommands();
    adhoc::installCommands();
    extracts::installCommands();
    pending::installPendingWindows();
    pending::installInteractiveLinkage();
    linkage::installLinkage();
    reports::installReports();
    search::installSearch();
    import::installImportWindows();
    import::installImportLinkage();
    case_editor::installCaseEditor();
    case_editor::installUpdateCase();
    case_editor::installCaseStructure();
    projects::installProjectCommands();
    admin::installAdmin();
    reference::installReference();
    linkSubsystems();
}

void releaseProgram()
{
    core::ResetLookupWindows();
    core::grsLookup().close();
    core::grsQuery().close();
    core::CloseProfileTrace();
    linkage::ReleaseFennickConnections();
    core::resetCoreState();
}

} // namespace quendle
