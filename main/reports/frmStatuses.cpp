/*
 * Runs the status report window. Two typed creation dates are checked by isStatusDate, converted
 * to the stored form and passed to fillCaseStatus with the main and report databases. The filled
 * casestatus rows are read back, bound with the dates as typed and shown modally. An empty range
 * gives a message instead of a report.
 */
#include "main/reports/frmStatuses.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/DateHelpers.h"
#include "main/core/TerminationSignals.h"
#include "main/reports/ReportDatabase.h"
#include "main/reports/ReportViewer.h"
#include "main/reports/StatusReport.h"
#include "main/reports/WindowParts.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

namespace quendle::reports {

frmStatuses::frmStatuses(ui::Prompter& prompter, QWidget* parent) : QDialog(parent), m_prompter(prompter)
{
    setUpReportDialog(this, "frmStatuses", "Abstract Statuses By Date Created");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Enter date range for the report:", this), 0, 0, 1, 3);
    txtStartDate = new QLineEdit(this);
    txtStartDate->setObjectName("txtStartDate");
    txtEndDate = new QLineEdit(this);
    txtEndDate->setObjectName("txtEndDate");
    grid->addWidget(new QLabel("Start Date", this), 1, 0);
    grid->addWidget(txtStartDate, 1, 1);
    grid->addWidget(new QLabel("(mm/dd/yyyy)", this), 1, 2);
    grid->addWidget(new QLabel("End Date", this), 2, 0);
    grid->addWidget(txtEndDate, 2, 1);
    grid->addWidget(new QLabel("(mm/dd/yyyy)", this), 2, 2);
    cmdOk = namedButton(this, "cmdOk", "Ok");
    cmdCancel = namedButton(this, "cmdCancel", "Cancel");
    // A blank row of 12 pixels separates the dates from the buttons.
    grid->setRowMinimumHeight(3, 12);
    grid->addWidget(cmdOk, 4, 0);
    grid->addWidget(cmdCancel, 4, 2);
    connect(cmdOk, &QPushButton::clicked, this, core::Guarded("cmdOk_Click", [this] { cmdOk_Click(); }));
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmStatuses::cmdOk_Click()
{
    const QString startText = txtStartDate->text();
    const QString endText = txtEndDate->text();
    // Either bound failing stops the run before any database work, so casestatus keeps its last
    // contents.
    if (!isStatusDate(startText) || !isStatusDate(endText)) {
        m_prompter.msgBox("Invalid date(s)! Please enter dates in mm/dd/yyyy format.", ui::Buttons::OK,
                          ui::Icon::Information, "Quendle");
        return;
    }
    // The converted forms bound the query; the typed texts go into the report's heading.
    const QString start = core::ConvertDate(startText, "M");
    const QString end = core::ConvertDate(endText, "M");
    const auto& s = core::coreState();
    try {
        ui::HourglassGuard hourglass; // gone before a failure's message
        // The run lets window events run before it reads its rows back: the idle log-out waits
        // until the report is made (not while the person reads it).
        std::optional<core::LongJobGuard> job(std::in_place);
        // The run's own hold on the main connection: nothing can free it under the run.
        const std::shared_ptr<db::Connection> main = s.gconMain;
        // A missing or closed main connection goes through the same error box as other failures.
        if (!main || !main->isOpen())
            throw AppError(errnum::ObjectClosed, "Quendle", "Operation is not allowed when the object is closed.");
        const std::shared_ptr<db::Connection> reports = reportConnection();
        // A zero count means the range has no abstract. The table is already emptied, and the
        // message replaces the preview.
        if (fillCaseStatus(*main, *reports, start, end) == 0) {
            m_prompter.msgBox("No imports found for the selected data range.", ui::Buttons::OK, ui::Icon::Information,
                              "Quendle");
            return;
        }
        // Lets pending repaints and other window events run, but not clicks or keys, before the
        // table is read back.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // A termination stops the run here: nobody is left to read its report.
        if (core::StopRequested())
            return;
        const report::ReportDefinition r =
            bindStatusReport(readCaseStatus(*reports), startText, endText, s.gstrRegistryName);
        // reset() ends the job guard here rather than at scope end, which would come only after
        // the modal preview returns.
        job.reset();
        hourglass.end();
        // The hourglass and job guards are gone by now. The preview blocks until closed, and the
        // window stays open for another range.
        reportViewer()(r, this, report::PreviewMode::Modal);
    } catch (const AppError& e) {
        m_prompter.msgBox("Error occurred in cmdOk_Click event.\nError: " + e.description() + "(" +
                              QString::number(e.number()) + ")",
                          ui::Buttons::OK, ui::Icon::Critical, "Quendle");
    }
}

} // namespace quendle::reports
