/*
 * Runs the case report window. The constructor lays out the year box, the date and sort options
 * and the show-all box. options() turns them into CaseReportOptions, and cmdReport_Click builds
 * the report data, binds it and shows it modally. Failures from either step end in one error box,
 * and the window stays open after each run.
 */
#include "main/reports/frmCaseReport.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/TerminationSignals.h"
#include "main/reports/ReportDatabase.h"
#include "main/reports/ReportViewer.h"
#include "main/reports/WindowParts.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quendle::reports {

frmCaseReport::frmCaseReport(ui::Prompter& prompter, QWidget* parent) : QDialog(parent), m_prompter(prompter)
{
    setUpReportDialog(this, "frmCaseReport", "Case Reports Received by Facility");
    auto* layout = new QVBoxLayout(this);

    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(new QLabel("Year:", this));
    txtYear = new QLineEdit(this);
    txtYear->setObjectName("txtYear");
    yearRow->addWidget(txtYear);
    yearRow->addStretch();
    layout->addLayout(yearRow);

    // Each call adds a titled group box to the main layout and returns the box's own layout for
    // its options.
    const auto frame = [&](const QString& name, const QString& caption) {
        auto* box = new QGroupBox(caption, this);
        box->setObjectName(name);
        layout->addWidget(box);
        return new QVBoxLayout(box);
    };
    QVBoxLayout* dates = frame("Frame1", "Date Used to Select Cases:");
    for (int i = 0; i < 2; ++i) {
        // Index 1 is the date-received choice, as options() reads it; index 0 is checked by
        // default.
        optDate[i] = new QRadioButton(dateOptionCaption(i == 1), this);
        optDate[i]->setObjectName(QStringLiteral("optDate%1").arg(i));
        dates->addWidget(optDate[i]);
    }
    optDate[0]->setChecked(true);
    QVBoxLayout* sorts = frame("Frame2", "Sort By:");
    // Button order follows this array: 0 is code, 1 is name (the default) and 2 is total
    // descending.
    const CaseReportOptions::SortBy sortBy[] = {CaseReportOptions::SortBy::HospCode, CaseReportOptions::SortBy::HospName,
                                                CaseReportOptions::SortBy::TotalDescending};
    for (int i = 0; i < 3; ++i) {
        optSortBy[i] = new QRadioButton(sortOptionCaption(sortBy[i]), this);
        optSortBy[i]->setObjectName(QStringLiteral("optSortBy%1").arg(i));
        sorts->addWidget(optSortBy[i]);
    }
    optSortBy[1]->setChecked(true);
    QVBoxLayout* show = frame("Frame3", "How to Show Records:");
    chkShowAll = new QCheckBox("Show Facilities with No Records", this);
    chkShowAll->setObjectName("chkShowAll");
    show->addWidget(chkShowAll);

    cmdReport = namedButton(this, "cmdReport", "&Ok");
    cmdCancel = namedButton(this, "cmdCancel", "&Cancel");
    layout->addLayout(buttonRow(cmdReport, cmdCancel));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);

    connect(cmdReport, &QPushButton::clicked, this,
            core::Guarded("cmdReport_Click", [this] { cmdReport_Click(); }));
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

CaseReportOptions frmCaseReport::options() const
{
    CaseReportOptions o;
    o.year = txtYear->text();
    o.byDateReceived = optDate[1]->isChecked();
    // With neither button 0 nor button 2 checked, the sort falls back to hospital name.
    o.sortBy = optSortBy[0]->isChecked()   ? CaseReportOptions::SortBy::HospCode
               : optSortBy[2]->isChecked() ? CaseReportOptions::SortBy::TotalDescending
                                           : CaseReportOptions::SortBy::HospName;
    o.showAll = chkShowAll->isChecked();
    return o;
}

void frmCaseReport::showError(const AppError& e)
{
    // The pointer is reset first so the message is not shown under the busy cursor.
    ui::ShowDefaultPointer();
    m_prompter.msgBox(errorNumberText("Error occurred while creating report. ", e.number(), e.description()),
                      ui::Buttons::OK, ui::Icon::None, "Quendle");
}

void frmCaseReport::cmdReport_Click()
{
    ui::HourglassGuard hourglass;
    const CaseReportOptions o = options();
    const auto& s = core::coreState();
    std::optional<report::DataTable> rows;
    try {
        // A missing or closed main connection raises the same AppError as other failures, so it
        // reaches the error box below.
        if (!s.gconMain || !s.gconMain->isOpen())
            throw AppError(errnum::ObjectClosed, "Quendle", "Operation is not allowed when the object is closed.");
        ProgressBar1->setValue(0);
        // The facility list connection is passed only when open. With nullptr the counted
        // facilities stay but carry no names.
        rows = buildCaseReport(*s.gconMain, s.gconCatvals && s.gconCatvals->isOpen() ? s.gconCatvals.get() : nullptr, o);
    } catch (const AppError& e) {
        showError(e);
        return;
    }
    // No value means there is nothing to report: the run ends without a message, leaving the bar
    // at 0.
    if (!rows)
        return;
    ProgressBar1->setValue(100);
    try {
        const report::ReportDefinition r = bindCaseReport(std::move(*rows), o, s.gstrRegistryName);
        // The busy cursor ends before the modal preview, which can stay open for as long as it is
        // read.
        hourglass.end();
        // Nobody is left to read it: the program is ending.
        if (core::StopRequested())
            return;
        reportViewer()(r, this, report::PreviewMode::Modal);
    } catch (const AppError& e) {
        showError(e);
    }
}

} // namespace quendle::reports
