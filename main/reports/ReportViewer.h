#pragma once

#include "platform/report/ReportPreview.h"

#include <functional>

class QPrintPreviewDialog;
class QWidget;

namespace quendle::reports {

// Shows a bound report in its preview window, modal (nullptr once closed) or not (the shown
// window). Replaceable, so that tests see the report the windows would show.
using ReportViewer =
    std::function<QPrintPreviewDialog*(const report::ReportDefinition&, QWidget* owner, report::PreviewMode)>;
ReportViewer& reportViewer();
// The program's viewer: the preview window, with printing failures shown in a box.
QPrintPreviewDialog* showReport(const report::ReportDefinition& report, QWidget* owner, report::PreviewMode mode);

} // namespace quendle::reports
