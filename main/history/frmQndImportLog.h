#pragma once

#include "platform/report/DataTable.h"
#include "platform/report/ReportDefinition.h"

#include <QDialog>
#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace quendle::ui {
class Prompter;
}

namespace quendle::history {

// The import last clicked in the import log; it outlives the window.
std::int64_t& glngSelectedImportID();

// "Import Log": the recorded imports, all or of a date range, and the detail rows of the one
// clicked; Print shows the listed imports as the import activity report.
class frmQndImportLog : public QDialog {
public:
    explicit frmQndImportLog(ui::Prompter& prompter, QWidget* parent = nullptr);

    QLineEdit* txtFrom;
    QLineEdit* txtTo;
    QPushButton* cmdSelectDate;
    QPushButton* cmdSelect;
    QPushButton* cmdClose;
    QPushButton* cmdHelp;
    QPushButton* cmdPrint;
    QTableWidget* grdLog;
    QLabel* lblPanel;
    QTableWidget* grdImportDetail;
    QLabel* lblTotal;

    // 1 lists every import, 2 those of the date boxes' range.
    void LoadImportLog(int mode);
    void cmdSelectDate_Click();
    // Applies the date rule to a box being left.
    void dateBox_LostFocus(QLineEdit* box);
    // A click on a listed import (row of the list, from 0).
    void grdLog_Click(int row);
    void cmdPrint_Click();
    int logCount() const { return m_log.rowCount(); }

    // Shows the report; tests replace it.
    std::function<void(const report::ReportDefinition&)> showReport;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ui::Prompter& m_prompter;
    report::DataTable m_log;
};

} // namespace quendle::history

namespace quendle::history {

// Shows the import log modally over the main window.
void showImportLogWindow();

} // namespace quendle::history
