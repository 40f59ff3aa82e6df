#include "main/shell/MdiChild.h"

#include "main/shell/frmQuendle.h"
#include "platform/ui/WindowRegistry.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace quendle::core {

namespace {

// Closes a window's frame once the window has closed itself: a close event the window accepted
// is followed at once by its hiding. The frame's own close also closes the window; by the time
// the queued call runs that frame is hidden and left alone.
class FrameFollower : public QObject {
public:
    FrameFollower(QMdiSubWindow* frame, QWidget* window) : QObject(frame), m_frame(frame)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            m_closing = true;
            QMetaObject::invokeMethod(
                this, [this] { m_closing = false; }, Qt::QueuedConnection);
        } else if (event->type() == QEvent::Hide && m_closing) {
            m_closing = false;
            QMetaObject::invokeMethod(
                m_frame,
                [frame = m_frame] {
                    if (frame->isVisible())
                        frame->close();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMdiSubWindow* m_frame;
    bool m_closing = false;
};

} // namespace

QMdiSubWindow* AddMdiChild(QMdiArea* area, QWidget* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    new FrameFollower(sub, window);
    // A window deleted some other way leaves no frame either (queued: the frame may be the one
    // deleting it; a frame gone meanwhile drops the call).
    QObject::connect(
        window, &QObject::destroyed, sub, [sub] { sub->isVisible() ? void(sub->close()) : sub->deleteLater(); },
        Qt::QueuedConnection);
    return sub;
}

void OnBecomingActive(QMdiSubWindow* frame, QWidget* window, std::function<void()> activated)
{
    if (!frame || !frame->mdiArea())
        return;
    QObject::connect(frame->mdiArea(), &QMdiArea::subWindowActivated, window,
                     [frame, activated = std::move(activated)](QMdiSubWindow* active) {
                         if (active == frame)
                             activated();
                     });
}

void ShowMaximizedChild(QWidget* window)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (!sub) {
        auto* main = qobject_cast<frmQuendle*>(ui::WindowRegistry::instance().find("frmQuendle"));
        if (main && main->mdiArea)
            sub = AddMdiChild(main->mdiArea, window);
    }
    if (sub)
        sub->showMaximized();
    else
        window->showMaximized();
    window->raise();
}

} // namespace quendle::core
