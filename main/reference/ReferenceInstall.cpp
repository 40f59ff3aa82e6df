#include "main/reference/ReferenceInstall.h"

#include "main/core/Commands.h"
#include "main/reference/ImportWindows.h"
#include "main/reference/frmHospital.h"
#include "platform/ui/WindowRegistry.h"

namespace quendle::reference {

void installReference()
{
    const auto mainWindow = [] { return ui::WindowRegistry::instance().find("frmQuendle"); };
    core::MainCommands::setHandler("mnuImportHosp", [mainWindow] { frmHPImport::Open(mainWindow()); });
    core::MainCommands::setHandler("mnuImportDoc", [mainWindow] { frmDQImport::Open(mainWindow()); });
    core::MainCommands::setHandler("cmdHospEdit", [mainWindow] { frmHospital::Open(mainWindow()); });
}

} // namespace quendle::reference
