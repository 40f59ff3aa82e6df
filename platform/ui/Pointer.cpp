#include "platform/ui/Pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace quendle::ui {

void ShowHourglass()
{
    if (!qGuiApp)
        return;
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void ShowDefaultPointer()
{
    if (!qGuiApp)
        return;
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

bool IsHourglassShown()
{
    if (!qGuiApp)
        return false;
    const QCursor* c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

} // namespace quendle::ui
