/*
 * Wires the reports into the main program: installReports registers the report tables hook, the
 * three Reports menu handlers and a shutdown routine. The case and status windows run modally on
 * the stack, registered by name while open; the frequency window lives on the heap and is reused
 * until it closes.
 */
#include "main/reports/ReportsInstall.h"

#include "main/core/ActionGuard.h"
#include "main/core/ProgramHooks.h"
#include "main/reports/ReportDatabase.h"
#include "main/reports/frmCaseReport.h"
#include "main/reports/frmFrequency.h"
#include "main/reports/frmStatuses.h"
#include "main/shell/Commands.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QCoreApplication>
#include <QPointer>

namespace quendle::reports {

namespace {

QWidget* mainWindow()
{
    return ui::WindowRegistry::instance().find(QStringLiteral("frmQuendle"));
}

template <typename Window>
void showModal(const QString& name)
{
    // The window is parented to the main window when the registry finds one; the ScopedWindow
    // keeps it registered only while this call runs.
    Window w(ui::prompter(), mainWindow());
    ui::ScopedWindow registered(&w, name);
    ui::execQuestion(w);
}

} // namespace

void showFrequencyWindow()
{
    // The QPointer goes null once the window deletes itself on close (WA_DeleteOnClose), so the
    // next call builds a fresh one.
    static QPointer<frmFrequency> window;
    if (!window) {
        auto* w = new frmFrequency(ui::prompter(), mainWindow());
        w->setAttribute(Qt::WA_DeleteOnClose);
        ui::WindowRegistry::instance().add(w, QStringLiteral("frmFrequency"));
        window = w;
        // A failed first load closes, and so deletes, the half-made window, leaving the pointer
        // null for the next try.
        if (!core::RunGuarded(QStringLiteral("Form_Load"), [w] { w->Form_Load(); })) {
            w->close();
            return;
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void installReports()
{
    core::programHooks().CreateReportsTables = [] { CreateReportsTables(ui::prompter()); };
    core::MainCommands::setHandler(QStringLiteral("mnuCaseReports"), [] { showModal<frmCaseReport>("frmCaseReport"); });
    core::MainCommands::setHandler(QStringLiteral("mnuStatus"), [] { showModal<frmStatuses>("frmStatuses"); });
    core::MainCommands::setHandler(QStringLiteral("mnuFrequency"), [] { showFrequencyWindow(); });
    // The report database's connection goes before Qt SQL does.
    qAddPostRoutine(closeReportConnection);
}

} // namespace quendle::reports
