#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QWidget>

namespace quendle::testsupport {

// Shows window, makes it the active window and gives list the keyboard focus, as a person's
// click into the list would, so that the keys a test sends reach a focused list laid out as
// shown (End and the page keys go by the layout). Typed first letters count as one search
// however slowly the test machine sends them.
[[nodiscard]] inline bool focusList(QWidget* window, QAbstractItemView* list)
{
    QApplication::setKeyboardInputInterval(60000);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    list->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    return list->hasFocus();
}

} // namespace quendle::testsupport
