#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace quendle::ui {
class Prompter;
}

namespace quendle::reports {

// "Abstract Statuses By Date Created": a range of creation dates; Ok fills casestatus and shows
// the status report modally. The window stays open for another range.
class frmStatuses : public QDialog {
public:
    frmStatuses(ui::Prompter& prompter, QWidget* parent = nullptr);

    QLineEdit* txtStartDate;
    QLineEdit* txtEndDate;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

    void cmdOk_Click();

private:
    ui::Prompter& m_prompter;
};

} // namespace quendle::reports
