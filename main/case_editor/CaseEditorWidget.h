#pragma once

#include <QWidget>
#include <array>
#include <memory>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QToolButton;
class QTreeWidget;

namespace quendle::core {
class ColumnFitter;
class FieldGridTableModel;
}

namespace quendle::case_editor {

class CaseController;

// A thin view of a CaseController: the case number box, the outline, the three grid slots with
// their selector buttons, and the value panel. Every action is handed to the controller under
// the program's action guard; the widget repaints from the controller when it changes.
class CaseEditorWidget : public QWidget {
    Q_OBJECT
public:
    explicit CaseEditorWidget(CaseController& controller, QWidget* parent = nullptr);
    ~CaseEditorWidget() override;

    CaseController& controller() { return m_controller; }

    QLineEdit* txtCaseID;
    QTreeWidget* outlineCase;
    std::array<QToolButton*, 3> rbgrids{};
    std::array<QGroupBox*, 3> fraGrid{};
    std::array<QTableView*, 3> GridNum{};
    QGroupBox* pnlFldUpdate;
    QLineEdit* txtItem;
    QListWidget* lstItems;
    QPushButton* cmdFldOk;
    QPushButton* cmdSave;
    QPushButton* cmdSwitchDisplay;

    // Shows the controller's state again.
    void refresh();

private:
    void rebuildOutline();
    void showPanel();

    CaseController& m_controller;
    std::array<core::FieldGridTableModel*, 3> m_models{};
    std::array<core::ColumnFitter*, 3> m_fitters{};
    const void* m_outlineShown = nullptr;
    int m_outlineSize = -1;
    bool m_refreshing = false;
};

} // namespace quendle::case_editor
