#pragma once

#include "main/case_editor/frmViewCaseModel.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace quendle::core {
class FieldGridView;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::case_editor {

class CaseDetailPanel;
class ViewCaseChoicesPanel;

// The View Case window: one case shown read-only over a ViewCaseController, with its outline,
// three grids, and the Compare, Text and Notes windows for reading.
class frmViewCase : public QWidget {
    Q_OBJECT
public:
    explicit frmViewCase(ui::Prompter& prompter, QWidget* parent = nullptr);
    frmViewCase(std::unique_ptr<ViewCaseController> controller, ui::Prompter& prompter, QWidget* parent = nullptr);
    ~frmViewCase() override;

    ViewCaseController& controller() { return *m_controller; }

    void loadCase(const QString& caseNumber);
    void outlineClick(QTreeWidgetItem* item);
    void gridPressed(int n);
    void cmdCompare_Click();
    void cmdText_Click();

    QLineEdit* txtCaseID;
    QTreeWidget* outlinecase;
    std::array<QPushButton*, 3> rbgrids{};
    std::array<QGroupBox*, 4> fraGrid{};
    std::array<core::FieldGridView*, 4> GridNum{};
    QPushButton* cmdCompare;
    QPushButton* cmdText;
    QPushButton* cmdHelp;
    QPushButton* cmdClose;
    CaseDetailPanel* pnlDetail; // the pressed cell's whole text while the button is held
    ViewCaseChoicesPanel* pnlFldValues;

private:
    void refresh();
    void showGrids();
    // The grid the user chose last is shown highlighted, the others white.
    void highlightSelectedGrid();
    std::array<bool, 3> buttonsDown() const;

    std::unique_ptr<ViewCaseController> m_controller;
    ui::Prompter& m_prompter;
};

// Shows the View Case window (one for the program, a child of the main window when there is one)
// and, for a caseId other than 0, loads that case as if typed into its case box. The callers
// check the viewer's right first.
frmViewCase* OpenViewCase(std::int64_t caseId = 0);
// Plugs the window into the main window's View Case command.
void installViewCase();

} // namespace quendle::case_editor
