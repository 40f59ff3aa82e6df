/*
 * Binds main-window command names to the hospital window, the two import windows, the doctor
 * update window and the doctor search. Each handler looks up the "frmQuendle" window when the
 * command runs, not when the handlers are installed, and uses it as the owner. The doctor update
 * handler passes the TABLEEDITOR right and its refusal text.
 */
#include "main/reference/ReferenceInstall.h"

#include "main/core/Rights.h"
#include "main/reference/DoctorWindows.h"
#include "main/reference/ImportWindows.h"
#include "main/reference/frmHospital.h"
#include "main/shell/Commands.h"
#include "platform/ui/WindowRegistry.h"

namespace quendle::reference {

void installReference()
{
    const auto mainWindow = [] { return ui::WindowRegistry::instance().find("frmQuendle"); };
    core::MainCommands::setHandler("mnuImportHosp", [mainWindow] { frmHPImport::Open(mainWindow()); });
    core::MainCommands::setHandler("mnuImportDoc", [mainWindow] { frmDQImport::Open(mainWindow()); });
    core::MainCommands::setHandler("cmdHospEdit", [mainWindow] { frmHospital::Open(mainWindow()); });
    core::MainCommands::setHandler("mnuEditDocs", [mainWindow] {
        frmDoctor::Open(mainWindow(), core::kTableEditor,
                        "You do not have authorization to use the Doctor Information Update facility. [TABLEEDITOR]");
    });
    core::MainCommands::setHandler("mnuDQS", [mainWindow] { ShowDoctorSearch(mainWindow()); });
}

} // namespace quendle::reference
