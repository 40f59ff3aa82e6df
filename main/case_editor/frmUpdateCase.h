#pragma once

#include "main/case_editor/UpdateCase.h"

#include <QWidget>
#include <array>
#include <memory>

class QPushButton;

namespace quendle::case_editor {

class CaseController;
class CaseEditorWidget;

// The Update Case window: the case editor with the window's own commands (save with its stage
// check, void, close). Registered as "frmZUR"; opened maximised in the main window.
class frmUpdateCase : public QWidget {
    Q_OBJECT
public:
    explicit frmUpdateCase(std::unique_ptr<CaseController> controller, QWidget* parent = nullptr);
    ~frmUpdateCase() override;

    // Shows the open window, or opens one in the main window. When the opener named a case
    // (caseEditorState().glngCaseID), it is locked and loaded.
    static frmUpdateCase* Open();

    CaseController& controller() { return *m_controller; }
    UpdateCase& commands() { return m_commands; }
    CaseEditorWidget* editor;
    std::array<QPushButton*, 3> cmdIG{}; // copy the marked rows into grid 1, 2, 3
    QPushButton* cmdVoid;
    QPushButton* cmdClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<CaseController> m_controller;
    UpdateCase m_commands;
};

// Plugs the window into the main window's Update Case command.
void installUpdateCase();

} // namespace quendle::case_editor
