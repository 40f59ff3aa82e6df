#pragma once

#include <QLabel>

class QAbstractItemView;
class QModelIndex;

namespace quendle::case_editor {

// pnlDetail of the case windows: while a mouse button is held on a field grid it shows the whole
// text of the pressed cell over the row's value cell, wider than the column when the text needs
// it; releasing the button hides it. One panel serves a window's grids.
class CaseDetailPanel : public QLabel {
    Q_OBJECT
public:
    // A hidden panel on host (the case window), above its grids.
    explicit CaseDetailPanel(QWidget* host);

    // Hides the panel whenever a button is released over the view.
    void watch(QAbstractItemView* view);
    // Scrolls the row of index into view and shows text over the row's value cell (column 1).
    void showOver(QAbstractItemView* view, const QModelIndex& index, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace quendle::case_editor
