#include "main/core/EndOnTermination.h"

#include "main/core/frmQndAuthorize.h"
#include "main/core/frmQuendle.h"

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
