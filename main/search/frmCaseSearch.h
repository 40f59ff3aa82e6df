#pragma once

#include "main/search/CaseSearch.h"
#include "main/search/FoundCase.h"

#include <QWidget>
#include <functional>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace quendle::dataobjects {
class NAACCRInfo;
}
namespace quendle::case_editor {
class CaseOutline;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::search {

// "Find Case / Abstract": the four search boxes and the projects, the result list with its
// configured columns, the outline of a clicked row, and View / Update of a found case.
class frmCaseSearch : public QWidget {
public:
    // The outline of a clicked row: identifier, status (0 for a case) and the tree to fill;
    // 0 when built.
    using OutlineLoader = std::function<int(std::int64_t id, std::int64_t status, case_editor::CaseOutline& tree)>;

    // The window works on the program's main connection as it stands at each use (it keeps none
    // of its own that the log-out could close and free under it).
    frmCaseSearch(ui::Prompter& prompter, const dataobjects::NAACCRInfo& layout, CaseOpenServices services,
                  OutlineLoader outline, QWidget* parent = nullptr);
    ~frmCaseSearch() override;

    QGroupBox* Frame1;
    QLineEdit* txtNameX;
    QLineEdit* txtSSN;
    QLineEdit* txtCaseId;
    QLineEdit* txtDOB;
    QListWidget* lstProjects;
    QPushButton* cmdSearch;
    QPushButton* cmdClear;
    QTreeWidget* ListView1;
    QPushButton* cmdView;
    QPushButton* cmdUpdate;
    QPushButton* cmdColumns;
    QPushButton* cmdClose;
    QPushButton* cmdHelp;
    QTreeWidget* tvCase;

    void cmdSearch_Click();
    void cmdClear_Click();
    // The outline of a row the user clicked, in tvCase.
    void rowClick(QTreeWidgetItem* item);
    OpenOutcome openCase(bool forUpdate);
    void headerClick(int column);
    void cmdColumns_Click();
    void cmdClose_Click();
    // Enter in a box (Algorithm of the typing rules); the date box's check when it is left.
    void enterPressed(QLineEdit* box);
    bool checkDateBox(bool onEnter);

    // The list's column widths in twips, the ID and Type columns first.
    std::vector<int> headerWidths() const;
    // The selected row as the search found it.
    const ResultRow* selectedRow() const;
    // The columns window; tests replace it (it gets this window's widths to save after a save).
    std::function<void(frmCaseSearch& owner)> showColumns;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The result list's Click: the outline of the row when a mouse press on the list led to it.
    void ListView1_Click(QTreeWidgetItem* item);
    void loadProjects();
    void clearResults();
    void showResult(const SearchResult& result);

    ui::Prompter& m_prompter;
    const dataobjects::NAACCRInfo& m_layout;
    CaseOpenServices m_services;
    OutlineLoader m_outline;
    std::vector<ResultRow> m_rows;
    bool m_mousePressed = false; // a mouse press on the result list awaits its row click
    int m_sortColumn = -1;
    bool m_sortAscending = false;
};

// The main window's Find Case command: the one search window, opened maximised in the main
// window (or brought to the front).
void showCaseSearchWindow();

} // namespace quendle::search
