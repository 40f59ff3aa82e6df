#pragma once

#include "main/edits/IndividualEdits.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace quendle::ui {
class Prompter;
}

namespace quendle::edits {

// "Individual Edit Configuration": the grid of IndividualEditGrid over the loaded edit set; a
// double-click toggles the current cell, OK writes every edit's option.
class frmEdSetCnfg : public QDialog {
    Q_OBJECT
public:
    explicit frmEdSetCnfg(ui::Prompter& prompter, QWidget* owner = nullptr);

    QLabel* pnlESRslt;
    QTableWidget* grdEdSet;
    QLabel* lblNote;
    QPushButton* cmdOk;
    QPushButton* cmdClose;

    const IndividualEditGrid& grid() const { return m_grid; }
    // The double-click on the grid's current cell.
    void grdEdSet_DblClick();

private:
    void mirror();
    void cmdOk_Click();

    ui::Prompter& m_prompter;
    IndividualEditGrid m_grid;
};

} // namespace quendle::edits
