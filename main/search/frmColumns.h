#pragma once

#include "main/search/SearchColumns.h"
#include "platform/db/RowsAsRead.h"

#include <QDialog>
#include <functional>

class QListWidget;
class QPushButton;

namespace quendle::db {
class Connection;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::search {

// "Configure Output Columns": the fields the search may show, checked ones in order; Close asks
// whether to save and stores them for every user. currentWidths gives the search window's
// column widths, written onto the new rows after a save. It works on the program's main
// connection as it stands at each use.
class frmColumns : public QDialog {
public:
    frmColumns(ui::Prompter& prompter, const dataobjects::NAACCRInfo& layout,
               std::function<std::vector<int>()> currentWidths, QWidget* parent = nullptr);

    QListWidget* lstColumns;
    QPushButton* cmdUp;
    QPushButton* cmdDown;
    QPushButton* cmdClose;

    const ColumnChoiceList& list() const { return m_list; }
    void cmdUp_Click();
    void cmdDown_Click();
    // True when the window closes (No, or Yes and saved).
    bool cmdClose_Click();

private:
    // The list from the stored columns as they are now; a failure is reported.
    void load();
    void showList();

    ui::Prompter& m_prompter;
    const dataobjects::NAACCRInfo& m_layout;
    std::function<std::vector<int>()> m_currentWidths;
    ColumnChoiceList m_list;
    db::RowsAsRead m_stored; // the stored columns the list was made from
};

} // namespace quendle::search
