#include "main/search/MdiChild.h"

#include "main/core/frmQuendle.h"
#include "platform/ui/WindowRegistry.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace quendle::search {

void showMaximizedChild(QWidget* window)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (!sub) {
        auto* main = qobject_cast<core::frmQuendle*>(ui::WindowRegistry::instance().find("frmQuendle"));
        if (main && main->mdiArea) {
            sub = main->mdiArea->addSubWindow(window);
            sub->setAttribute(Qt::WA_DeleteOnClose);
        }
    }
    if (sub)
        sub->showMaximized();
    else
        window->showMaximized();
    window->raise();
}

} // namespace quendle::search
