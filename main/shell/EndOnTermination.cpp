#include "main/shell/EndOnTermination.h"

#include "main/core/CoreState.h"
#include "main/shell/frmQndAuthorize.h"
#include "main/shell/frmQuendle.h"

#include <QCoreApplication>

namespace quendle::core {

void EndOnTermination(frmQndAuthorize* logon, frmQuendle* mainWindow)
{
    // The program's closing runs already, or has run while the signal's question waited: it
    // goes to its end by itself.
    if (coreState().gblnClosing)
        return;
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
