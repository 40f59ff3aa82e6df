#include "main/shell/EndOnTermination.h"

#include "main/shell/frmQndAuthorize.h"
#include "main/shell/frmQuendle.h"

#include <QCoreApplication>

namespace quendle::core {

void EndOnTermination(frmQndAuthorize* logon, frmQuendle* mainWindow)
{
    if (mainWindow && mainWindow->isVisible()) {
        mainWindow->mnuMainExit();
        return;
    }
    if (logon && logon->isVisible()) {
        logon->cmdCancel_Click();
        return;
    }
    QCoreApplication::exit(1);
}

} // namespace quendle::core
