#pragma once

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace quendle::testsupport {

// A place to press the right mouse button: a widget (a list's viewport, a scroll bar) and a point
// in it. No widget while it is not there yet.
struct MenuPlace {
    QWidget* widget = nullptr;
    QPoint at;
};

// A clerk who presses the right mouse button where the place given says, as soon as it is there
// (its context menu event, as the press makes it, comes through the event loop), and once the menu
// it brings up is there does atTheMenu with it. What became of the menu is recorded. Looking stops
// with this object.
class RightButtonMenu {
public:
    RightButtonMenu(std::function<MenuPlace()> where, std::function<void(QMenu&)> atTheMenu)
        : m_where(std::move(where)), m_atTheMenu(std::move(atTheMenu))
    {
        m_look.setInterval(5);
        QObject::connect(&m_look, &QTimer::timeout, [this] { look(); });
        m_look.start();
    }
    RightButtonMenu(const RightButtonMenu&) = delete;
    RightButtonMenu& operator=(const RightButtonMenu&) = delete;

    // The menu's entries, once it came up.
    const QStringList& entries() const { return m_entries; }
    // What was chosen in it.
    const QStringList& chosen() const { return m_chosen; }
    bool closed() const { return m_closed; }
    // Whether the widget the right mouse button was pressed on was still on screen when the menu
    // closed: the windows below had not gone before it.
    bool cameFromStillUp() const { return m_cameFromStillUp; }
    // The menu, while it is there.
    QMenu* menu() const { return m_menu; }

private:
    void look()
    {
        if (!m_pressed) {
            const MenuPlace place = m_where();
            if (!place.widget || !place.widget->isVisible())
                return;
            m_pressed = true;
            m_pressedOn = place.widget;
            QCoreApplication::postEvent(
                place.widget,
                new QContextMenuEvent(QContextMenuEvent::Mouse, place.at, place.widget->mapToGlobal(place.at)));
            return;
        }
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        m_look.stop();
        m_menu = menu;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                m_entries << action->text();
        QObject::connect(menu, &QMenu::triggered, menu, [this](QAction* action) { m_chosen << action->text(); });
        QObject::connect(menu, &QMenu::aboutToHide, menu, [this, menu] {
            m_closed = true;
            m_cameFromStillUp = m_pressedOn && m_pressedOn->isVisible();
        });
        m_atTheMenu(*menu);
    }

    std::function<MenuPlace()> m_where;
    std::function<void(QMenu&)> m_atTheMenu;
    QTimer m_look;
    QPointer<QMenu> m_menu;
    QStringList m_entries;
    QStringList m_chosen;
    QPointer<QWidget> m_pressedOn;
    bool m_pressed = false;
    bool m_closed = false;
    bool m_cameFromStillUp = false;
};

} // namespace quendle::testsupport
