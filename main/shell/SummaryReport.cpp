/*
 * Counts the main database's patients, tumours, abstracts and pending abstracts, then shows them
 * in the linkage report as a modeless preview. ShowLinkageReport drives the steps: it checks that
 * gconMain is open, counts through CountDatabase, builds the definition with BuildLinkageReport
 * and hands it to showPreview. A failure before the preview opens is shown as an mnuLinkage_Click
 * error; one raised by the preview is reported through its callback as an rptLinkage error.
 */
#include "main/shell/SummaryReport.h"

#include "main/core/CoreState.h"
#include "main/core/ErrorReporter.h"
#include "main/core/Rights.h"
#include "main/shell/Commands.h"
#include "platform/dataobjects/AbstractStatus.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/Prompter.h"

namespace quendle::core {

DatabaseCounts CountDatabase(db::Connection& c)
{
    DatabaseCounts n;
    // TickActivity is called before each of the four queries.
    TickActivity();
    n.patients = c.scalar("SELECT count(*) AS countpatient FROM Patients").toLongLong();
    TickActivity();
    n.tumors = c.scalar("SELECT count(*) as counttumor FROM medicalsum").toLongLong();
    TickActivity();
    n.abstracts = c.scalar("SELECT count(*) as countabstracts FROM abstracts").toLongLong();
    TickActivity();
    // An abstract is pending when status1 is the pending status or status2 is above the no-pending
    // reason. The parameters bind in that order.
    n.pending = c.scalar("SELECT count(*) as countpending FROM abstracts WHERE status1 = ? or status2 > ?",
                         {int(dataobjects::kStatusPending), dataobjects::kNoPendingReason})
                    .toLongLong();
    return n;
}

report::ReportDefinition BuildLinkageReport(const DatabaseCounts& counts, const QString& registryName)
{
    using namespace report;
    ReportDefinition r("rptLinkage");
    r.setTitle("Linkage and Consolidation Results Report");
    Font arial;
    arial.family = "Arial";
    arial.pointSize = 10;
    r.setDefaultFont(arial);

    Section& header = r.addSection(SectionKind::ReportHeader, "ReportHeader", 1300);
    header.addLabel("lblTitle", QRect(0, 100, 9000, 400), "Linkage and Consolidation Results Report")
        .setFontSize(14)
        .setBold()
        .setAlignment(Alignment::Center);
    header.addLabel("lblRegistryName", QRect(0, 600, 9000, 350), registryName).setFontSize(12).setAlignment(Alignment::Center);
    r.addSection(SectionKind::PageHeader, "PageHeader", 0);
    r.addSection(SectionKind::Detail, "Detail", 0);
    Section& footer = r.addSection(SectionKind::PageFooter, "PageFooter", 400);
    footer.addLabel("lblDate", QRect(0, 100, 3000, 300), "DATE: %d");
    footer.addLabel("lblPage", QRect(6000, 100, 3000, 300), "Page %p of %P").setAlignment(Alignment::Right);

    Section& totals = r.addSection(SectionKind::ReportFooter, "ReportFooter", 3600);
    // Gives two decimals; for example, 150 tumours over 100 patients gives "1.50". Both callers
    // blank the ratio when the divisor is 0, so there is no division by zero.
    const auto ratio = [](std::int64_t a, std::int64_t b) { return QString::number(double(a) / double(b), 'f', 2); };
    struct Line {
        const char* caption;
        const char* control;
        QString value;
    };
    const Line lines[] = {
        {"A.    Total PATIENTS in Database", "lblCountPatient", QString::number(counts.patients)},
        {"B:    Total TUMORS in Database", "lblCountTumor", QString::number(counts.tumors)},
        {"C:    Total FACILITY Records (Abstracts) in Database", "lblCountAbstract", QString::number(counts.abstracts)},
        {"D:    Total PENDING Abstracts", "lblCountPending", QString::number(counts.pending)},
        {"TUMORS PER PATIENT (B/A) ", "lblTumorPerPatient",
         counts.patients > 0 ? ratio(counts.tumors, counts.patients) : QString()},
        {"FACILITY RECORDS PER TUMOR (C/B)", "lblAbstractPerTumor",
         counts.tumors > 0 ? ratio(counts.abstracts, counts.tumors) : QString()},
    };
    // Each row goes 450 below the one before, with 700 after the pending row to set the counts
    // apart from the ratios. The rows sit at 300, 750, 1200, 1650, 2350 and 2800, all within the
    // footer's height of 3600.
    int top = 300;
    for (const Line& line : lines) {
        // Each caption label is named after its value label, for example "lblCountPendingCaption".
        totals.addLabel(QString(line.control) + "Caption", QRect(300, top, 6000, 350), line.caption);
        totals.addLabel(line.control, QRect(6500, top, 1800, 350), line.value).setAlignment(Alignment::Right);
        top += (line.control == QStringLiteral("lblCountPending")) ? 700 : 450;
    }
    // One row for the data source: the report prints its header, footers and no detail lines.
    DataTable data(QStringList{"countpending"});
    data.addRow({QVariant::fromValue(counts.pending)});
    r.setDataSource(std::move(data));
    return r;
}

bool ShowLinkageReport(ui::Prompter& prompter, QWidget* owner)
{
    auto& s = coreState();
    try {
        if (!s.gconMain || !s.gconMain->isOpen())
            throw AppError(errnum::ObjectClosed, "Quendle", "Operation is not allowed when the object is closed.");
        const DatabaseCounts counts = CountDatabase(*s.gconMain);
        const report::ReportDefinition r = BuildLinkageReport(counts, s.gstrRegistryName);
        // Errors raised while the preview runs reach this callback, which reports them as an
        // rptLinkage error rather than through the catch below.
        report::showPreview(r, owner, report::PreviewMode::Modeless, [&prompter](const AppError& e) {
            prompter.msgBox(ErrorOccurredText("rptLinkage", e.description(), e.number()), ui::Buttons::OK,
                            ui::Icon::Critical, QStringLiteral("Quendle"));
        });
        // True once the preview has been handed over; the preview itself is not waited for.
        return true;
    } catch (const AppError& e) {
        prompter.msgBox(ErrorOccurredText("mnuLinkage_Click", e.description(), e.number()), ui::Buttons::OK,
                        ui::Icon::Critical, QStringLiteral("Quendle"));
        return false;
    }
}

} // namespace quendle::core
