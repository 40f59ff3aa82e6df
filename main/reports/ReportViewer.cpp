/*
 * Provides the program's report viewer: a preview whose printing failures raise a critical box
 * naming the report, kept in one replaceable function-local static.
 */
#include "main/reports/ReportViewer.h"

#include "main/core/ErrorReporter.h"
#include "platform/ui/Prompter.h"

namespace quendle::reports {

QPrintPreviewDialog* showReport(const report::ReportDefinition& report, QWidget* owner, report::PreviewMode mode)
{
    const QString name = report.name();
    // The callback captures its own copy of the name, not the report reference.
    return report::showPreview(report, owner, mode, [name](const AppError& e) {
        ui::prompter().msgBox(core::ErrorOccurredText(name, e.description(), e.number()), ui::Buttons::OK,
                              ui::Icon::Critical, QStringLiteral("Quendle"));
    });
}

ReportViewer& reportViewer()
{
    static ReportViewer viewer = showReport;
    return viewer;
}

} // namespace quendle::reports
