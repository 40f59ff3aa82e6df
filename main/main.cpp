#include "main/ProgramAssembly.h"
#include "main/core/ActionGuard.h"
#include "main/core/Configuration.h"
#include "main/core/Connections.h"
#include "main/core/CoreState.h"
#include "main/core/ProgramHooks.h"
#include "main/core/TerminationSignals.h"
#include "main/lookups/HospitalCountyLists.h"
#include "main/lookups/Lookups.h"
#include "main/shell/EndOnTermination.h"
#include "main/shell/SingleInstance.h"
#include "main/shell/Startup.h"
#include "main/shell/frmQndAuthorize.h"
#include "main/shell/frmQuendle.h"
#include "platform/config/ProgramFolder.h"
#include "platform/config/UserSettings.h"
#include "platform/db/Recordset.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <memory>

using namespace quendle;

int main(int argc, char** argv)
{
    core::GuardedApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quendle"));
    QApplication::setApplicationName(QStringLiteral("Quendle"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quendle"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Connections close while Qt SQL still runs: before the application object goes.
    struct ReleaseAtEnd {
        ~ReleaseAtEnd() { releaseProgram(); }
    } releaseAtEnd;

    // A second start brings the running program to the front and ends before reading anything.
    core::SingleInstance instance(core::SingleInstance::defaultKey(config::ProgramFolder()));
    switch (instance.activatePrevInstance()) {
    case core::SingleInstance::Start::First:
        break;
    case core::SingleInstance::Start::OtherRunning:
        return 0;
    case core::SingleInstance::Start::Failed:
        ui::prompter().msgBox(instance.errorString(), ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
        return 1;
    }

    // SIGTERM and SIGINT end the program through its windows' closing, marks cleared.
    core::TerminationSignals termination;
    core::frmQndAuthorize* logonWindow = nullptr;
    core::frmQuendle* mainWindowShown = nullptr;
    QObject::connect(&termination, &core::TerminationSignals::received,
                     [&] { core::EndOnTermination(logonWindow, mainWindowShown); });
    ui::HelpService::installHelpKey();
    // The subsystems' steps of the start-up and of the main window's load.
    installProgram();

    ui::Prompter& prompter = ui::prompter();
    core::StartupSequence startup(prompter, config::userSettings());
    if (startup.run() == core::StartupOutcome::EndProgram) {
        ui::ShowDefaultPointer();
        return 1;
    }

    auto mainWindow = std::make_unique<core::frmQuendle>(prompter);
    core::frmQndAuthorize logon(prompter, startup);
    instance.setWindow(&logon);
    logon.setHandOver([&] {
        instance.setWindow(mainWindow.get());
        core::HandOverToMainWindow(*mainWindow);
    });
    logonWindow = &logon;
    mainWindowShown = mainWindow.get();
    if (core::TerminationSignals::requested())
        return 1; // during the start-up: nothing was marked yet
    logon.show();
    logon.activateWindow();
    // The start-up's own loop, not a question: no window or handler stands behind it, and the main
    // window's load runs inside it (as a question it would hold that window's log-out off and end
    // on nobody's answer under the load). A termination signal ends it through its Cancel.
    if (logon.exec() != QDialog::Accepted || !logon.signedOn())
        return 0; // Cancel: the main connection is closed, nothing was marked
    if (mainWindow->endRequested())
        return 0; // ended at once by the main window's load
    if (!mainWindow->isVisible()) {
        // Closed during its load (a termination signal): the closing has run, the loop is left.
        mainWindow->close();
        return 0;
    }

    const int rc = app.exec();
    mainWindowShown = nullptr;
    mainWindow.reset();
    return rc;
}
