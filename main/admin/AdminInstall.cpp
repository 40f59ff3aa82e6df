/*
 * Wires the administration windows into the program. It fills the core's hooks for the
 * administrator's password window and for user maintenance, and sends the user window's
 * current-user changes to the main window's status panel. It also binds each menu command name to
 * the Open of its window. Every handler looks up the main window when it runs, so that window need
 * not exist when installAdmin is called.
 */
#include "main/admin/AdminInstall.h"

#include "main/admin/AdminWindows.h"
#include "main/admin/frmDBINTEG.h"
#include "main/admin/frmDBMerge.h"
#include "main/admin/frmMergeLog.h"
#include "main/core/ProgramHooks.h"
#include "main/shell/Commands.h"
#include "main/shell/frmQuendle.h"
#include "platform/ui/WindowRegistry.h"

#include <QLabel>

namespace quendle::admin {

namespace {
QWidget* mainWindow()
{
    // Looked up by object name each time.
    return ui::WindowRegistry::instance().find("frmQuendle");
}
} // namespace

void installAdmin()
{
    auto& hooks = core::programHooks();
    // The hook's result is frmAdmin::Open's answer: whether the verified flag was set while the
    // window was open.
    hooks.ShowAdminPassword = [](QWidget* owner) { return frmAdmin::Open(owner); };
    hooks.ShowUserMaintenance = [](QWidget* owner) { frmQndUserID::Open(owner); };
    frmQndUserID::currentUserChanged() = [](const QString& id) {
        // qobject_cast gives null when no window is found or it is of another type, and then the
        // panel is left as it is.
        if (auto* w = qobject_cast<core::frmQuendle*>(mainWindow()))
            w->pnlUserID->setText(id);
    };
    using core::MainCommands;
    MainCommands::setHandler("mnuAdminPass", [] { frmAdmin::Open(mainWindow()); });
    MainCommands::setHandler("mnuUserID", [] { frmQndUserID::Open(mainWindow()); });
    MainCommands::setHandler("mnuUserAuth", [] { frmSecurity::Open(mainWindow()); });
    MainCommands::setHandler("mnuUtilLock", [] { frmUnlock::Open(mainWindow()); });
    MainCommands::setHandler("mnuUnlockTabs", [] { frmUnlockTabs::Open(mainWindow()); });
    MainCommands::setHandler("mnuUnlockUsers", [] { frmUserLogStatus::Open(mainWindow()); });
    MainCommands::setHandler("mnu1RelIntegCheck", [] { frmDBINTEG::Open(mainWindow()); });
    MainCommands::setHandler("mnuMergeDB", [] { frmDBMerge::Open(mainWindow()); });
    MainCommands::setHandler("mnuMergeLog", [] { frmMergeLog::Open(mainWindow()); });
}

} // namespace quendle::admin
