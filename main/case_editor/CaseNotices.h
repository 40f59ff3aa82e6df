#pragma once

#include <QDialog>
#include <QMenu>
#include <functional>

class QLabel;
class QTimer;

namespace quendle::case_editor {

// The transient notice of the case search ("Quendle", one bold line). As a wait notice its user
// stops the timer, shows it modeless, does the work and closes it; as a self-closing notice it is
// shown modally with the timer running and closes itself after half a second.
class frmInstantMsgBox : public QDialog {
    Q_OBJECT
public:
    explicit frmInstantMsgBox(QWidget* owner = nullptr);

    QLabel* lblMsg;
    QTimer* Timer1;

    // Shows text, waits for the timer and returns.
    static void flash(const QString& text, QWidget* owner = nullptr);
};

// The case-history pop-up of the update window's grids: "Updates History" and, for a tumour or
// an abstract grid, "Linkage History". Each entry runs the window's own handler.
class CaseHistoryMenu : public QMenu {
    Q_OBJECT
public:
    CaseHistoryMenu(std::function<void()> updates, std::function<void()> linkages, QWidget* parent = nullptr);

    QAction* mnuUpdatesLog;
    QAction* mnuLinkagesLog;

    // Before it pops up over a grid of the kind "P", "M" or "A".
    void prepare(const QString& slotKind);
};

} // namespace quendle::case_editor
