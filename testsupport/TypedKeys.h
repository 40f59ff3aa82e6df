#pragma once

#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace quendle::testsupport {

// Types as a person's keyboard does: each key goes to the window, which hands it to whatever
// holds the window's focus at that moment (nothing, when no widget does).
inline void typeIntoWindow(QWidget* window, const QString& text)
{
    QWindow* handle = window->window()->windowHandle();
    for (const QChar c : text)
        QTest::keyClick(handle, c.toLatin1());
}

inline void pressInWindow(QWidget* window, Qt::Key key)
{
    QTest::keyClick(window->window()->windowHandle(), key);
}

} // namespace quendle::testsupport
