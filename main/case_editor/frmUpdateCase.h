#pragma once

#include "main/case_editor/UpdateCase.h"

#include <QModelIndex>
#include <QWidget>
#include <array>
#include <memory>

class QPushButton;

namespace quendle::case_editor {

class CaseController;
class CaseDetailPanel;
class CaseEditorWidget;
class CaseHistoryMenu;

// The Update Case window: the case editor with the window's own commands (save with its stage
// check, void, close). Registered as "frmZUR"; opened maximised in the main window.
class frmUpdateCase : public QWidget {
    Q_OBJECT
public:
    explicit frmUpdateCase(std::unique_ptr<CaseController> controller, QWidget* parent = nullptr);
    ~frmUpdateCase() override;

    // Shows the open window, or opens one in the main window. When the opener named a case
    // (caseEditorState().glngCaseID), it is locked and loaded, showing the abstract and tumour
    // summary asked for (0: the defaults).
    static frmUpdateCase* Open(std::int64_t absRefId = 0, std::int64_t medRefId = 0);

    CaseController& controller() { return *m_controller; }
    UpdateCase& commands() { return m_commands; }
    CaseEditorWidget* editor;
    std::array<QPushButton*, 3> cmdIG{}; // copy the marked rows into grid 1, 2, 3
    QPushButton* cmdCompare;
    QPushButton* cmdText;
    QPushButton* cmdHelp;
    QPushButton* cmdVoid;
    QPushButton* cmdClose;
    CaseDetailPanel* pnlDetail;
    CaseHistoryMenu* mnuLogs; // "Case History", popped up by a right-button press on a grid

    // The window's commands (the buttons and the history menu run these).
    void RunEdits();
    void cmdCompare_Click();
    void cmdText_Click();
    void cmdHelp_Click();
    void mnuFieldUpdates();
    void mnuLinkageUpdates();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void gridPressed(int slot, const QModelIndex& index);
    // The main window's Run EDITS and Active EDITS buttons are there while this window is
    // on screen and not minimised (Suspend Abstract is not).
    void showEditsButtons(bool onScreen);

    std::unique_ptr<CaseController> m_controller;
    UpdateCase m_commands;
    Qt::MouseButton m_pressButton = Qt::LeftButton;
};

// Opens the Update Case window on a case (0: as it stands) for another window, after the
// editor's right is checked (refused: the reason shown, nothing opened); absRefId and medRefId
// name the abstract and tumour summary to show (0: the defaults). The opener releases its own
// lock on the case first. The window, or nullptr when refused.
frmUpdateCase* OpenUpdateCase(std::int64_t caseId, std::int64_t absRefId = 0, std::int64_t medRefId = 0);

// Plugs the window into the main window's Update Case and Run EDITS commands.
void installUpdateCase();

} // namespace quendle::case_editor
