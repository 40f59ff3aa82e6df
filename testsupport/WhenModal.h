#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace quendle::testsupport {

// Acts once on the next modal dialog of type Dialog, as soon as the event loop that shows it runs
// (event loops run before it, a window's own repaints for one, are let pass). Looking stops with
// this object, so that an action never reaches a later test's dialog.
template <typename Dialog = QWidget>
class WhenModal {
public:
    explicit WhenModal(std::function<void(Dialog&)> action) : m_action(std::move(action))
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            m_timer.stop();
            m_ran = true;
            m_action(*dialog);
        });
        m_timer.start();
    }
    WhenModal(const WhenModal&) = delete;
    WhenModal& operator=(const WhenModal&) = delete;

    bool ran() const { return m_ran; }

private:
    std::function<void(Dialog&)> m_action;
    QTimer m_timer;
    bool m_ran = false;
};

} // namespace quendle::testsupport
