/*
 * Shows a plain-text label over a grid row while a mouse button is held, and hides it on any mouse
 * button release. showOver places the label over the row's column-1 cell, or over the pressed cell
 * when the row has no column 1, and widens it when the text needs more room. watch installs this
 * object's event filter on a view's viewport. The panel is a child of the host, so positions are
 * mapped into the host's coordinates.
 */
#include "main/case_editor/CaseDetailPanel.h"

#include <QAbstractItemView>
#include <QEvent>

#include <algorithm>

namespace quendle::case_editor {

CaseDetailPanel::CaseDetailPanel(QWidget* host) : QLabel(host)
{
    setObjectName(QStringLiteral("pnlDetail"));
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    setMargin(2);
    setStyleSheet(QStringLiteral("QLabel { background: rgb(255, 255, 225); color: black; }"));
    hide();
}

void CaseDetailPanel::watch(QAbstractItemView* view)
{
    view->viewport()->installEventFilter(this);
}

void CaseDetailPanel::showOver(QAbstractItemView* view, const QModelIndex& index, const QString& text)
{
    // Without a parent there is no coordinate space to place the panel in, so nothing is shown.
    if (!index.isValid() || !parentWidget())
        return;
    const QModelIndex value = index.sibling(index.row(), 1);
    view->scrollTo(value.isValid() ? value : index);
    const QRect cell = view->visualRect(value.isValid() ? value : index);
    setText(text);
    adjustSize();
    const QPoint at = view->viewport()->mapTo(parentWidget(), cell.topLeft());
    // At least as wide and high as the cell; kept inside the window where it can be.
    const int width = std::max(cell.width(), sizeHint().width());
    const int height = std::max(cell.height(), sizeHint().height());
    // The panel moves left so its right edge fits inside the parent, but never past 0. For
    // example, a parent 500 wide, a width of 200 and at.x of 400 give 300.
    const int x = std::max(0, std::min(at.x(), parentWidget()->width() - width));
    setGeometry(x, at.y(), width, height);
    show();
    raise();
}

bool CaseDetailPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        hide();
    return QLabel::eventFilter(watched, event);
}

} // namespace quendle::case_editor
