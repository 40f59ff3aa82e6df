#pragma once

#include "platform/report/ReportDefinition.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace quendle::ui {
class Prompter;
}

namespace quendle::history {

// "Import Case Management Report": asks for a range of import days and shows the day sums.
class frmImportCaseManagement : public QDialog {
public:
    explicit frmImportCaseManagement(ui::Prompter& prompter, QWidget* parent = nullptr);

    QLineEdit* txtStartDate;
    QLineEdit* txtEndDate;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

    void cmdOk_Click();

    // Shows the report; tests replace it.
    std::function<void(const report::ReportDefinition&)> showReport;

private:
    ui::Prompter& m_prompter;
};

// Shows the window modally over the main window.
void showImportCaseManagementWindow();

} // namespace quendle::history
