#pragma once

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

namespace quendle::testsupport {

// The focus change a person's Tab makes, sent to one box.
inline void enterBox(QWidget* box)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(box, &in);
}

inline void leaveBox(QWidget* box)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}

} // namespace quendle::testsupport
