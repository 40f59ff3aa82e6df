#include "main/search/SearchInstall.h"

#include "main/history/frmImportCaseManagement.h"
#include "main/history/frmQndImportLog.h"
#include "main/search/frmCaseSearch.h"
#include "main/search/frmQndPrint.h"
#include "main/shell/Commands.h"

namespace quendle::search {

void installSearch()
{
    core::MainCommands::setHandler(QStringLiteral("cmdPrint"), [] { showPrintWindow(); });
    // The Find Case menu item passes its rights check on to this toolbar command, which asks its own.
    core::MainCommands::setHandler(QStringLiteral("cmdOpenCase"), [] { showCaseSearchWindow(); });
    core::MainCommands::setHandler(QStringLiteral("mnuImportLog"), [] { history::showImportLogWindow(); });
    core::MainCommands::setHandler(QStringLiteral("mnuImportReport"), [] { history::showImportCaseManagementWindow(); });
}

} // namespace quendle::search
