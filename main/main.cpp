#include "main/core/Configuration.h"
#include "platform/config/ProgramFolder.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QApplication>

using namespace quendle;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quendle"));
    QApplication::setApplicationName(QStringLiteral("Quendle"));
    ui::HelpService::installHelpKey();

    QString error;
    if (!core::CreateProgramFolders(config::ProgramFolder(), &error)) {
        ui::prompter().msgBox(error, ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
        return 1;
    }

    const core::StartupSettingsStatus status = core::ReadStartupSettings();
    ui::ShowDefaultPointer();
    if (status == core::StartupSettingsStatus::NoConnectionString)
        return 1; // the message has been shown
    // The connections, the logon and the main window follow here.
    return 0;
}
