#pragma once

#include "main/reports/CaseReport.h"
#include "platform/error/AppError.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace quendle::ui {
class Prompter;
}

namespace quendle::reports {

// "Case Reports Received by Facility": the year, the date and sort options, the show-all box;
// Ok counts and shows the report modally, and the window stays open for another run.
class frmCaseReport : public QDialog {
public:
    frmCaseReport(ui::Prompter& prompter, QWidget* parent = nullptr);

    QLineEdit* txtYear;
    QRadioButton* optDate[2];
    QRadioButton* optSortBy[3];
    QCheckBox* chkShowAll;
    QPushButton* cmdReport;
    QPushButton* cmdCancel;
    QProgressBar* ProgressBar1;

    CaseReportOptions options() const;
    void cmdReport_Click();

private:
    void showError(const AppError& e);

    ui::Prompter& m_prompter;
};

} // namespace quendle::reports
