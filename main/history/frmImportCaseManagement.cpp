/*
 * Asks for a start and end date as text, turns each into a day with importReportDay, loads the
 * import days between them from the main connection and shows the bound report in a modal preview.
 * Bad dates stop the work before the database is touched, and an empty result gives a message
 * instead of a report. The preview step goes through the replaceable showReport member, which the
 * constructor sets.
 */
#include "main/history/frmImportCaseManagement.h"

#include "main/core/CoreState.h"
#include "main/history/ImportCaseManagement.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenConnection.h"
#include "platform/error/AppError.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quendle::history {

namespace {

// Twips to pixels at 96 dots per inch, with 1440 twips to the inch; for example, 4560 twips become
// 304 pixels.
constexpr double kPixelsPerTwip = 96.0 / 1440.0;

// Each measure is converted on its own and truncated toward zero, so 120 twips give 8 pixels.
QRect twips(int left, int top, int width, int height)
{
    return QRect(int(left * kPixelsPerTwip), int(top * kPixelsPerTwip), int(width * kPixelsPerTwip),
                 int(height * kPixelsPerTwip));
}

} // namespace

frmImportCaseManagement::frmImportCaseManagement(ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_prompter(prompter)
{
    setObjectName("frmImportCaseManagement");
    setWindowTitle("Import Case Management Report");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // A fixed size of 4560 by 2520 twips is 304 by 168 pixels.
    setFixedSize(int(4560 * kPixelsPerTwip), int(2520 * kPixelsPerTwip));
    const auto label = [this](const char* text, QRect place) { (new QLabel(text, this))->setGeometry(place); };
    label("Enter date range for the report:", twips(120, 120, 2895, 375));
    label("Start Date", twips(480, 600, 1215, 375));
    label("(mm/dd/yyyy)", twips(3120, 600, 1400, 255));
    label("End Date", twips(480, 1080, 1095, 375));
    label("(mm/dd/yyyy)", twips(3120, 1080, 1400, 255));
    txtStartDate = new QLineEdit(this);
    txtStartDate->setObjectName("txtStartDate");
    txtStartDate->setGeometry(twips(1440, 560, 1575, 340));
    txtEndDate = new QLineEdit(this);
    txtEndDate->setObjectName("txtEndDate");
    txtEndDate->setGeometry(twips(1440, 1040, 1575, 340));
    cmdOk = new QPushButton("Ok", this);
    cmdOk->setObjectName("cmdOk");
    cmdOk->setGeometry(twips(120, 1920, 1215, 375));
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setGeometry(twips(3195, 1920, 1215, 375));
    // The default shows the report in a modal preview owned by this dialog.
    showReport = [this](const report::ReportDefinition& r) { report::showPreview(r, this, report::PreviewMode::Modal); };
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmImportCaseManagement::cmdOk_Click()
{
    // Both texts are parsed before the check, so one message covers either date or both.
    const QDate from = importReportDay(txtStartDate->text());
    const QDate to = importReportDay(txtEndDate->text());
    if (!from.isValid() || !to.isValid()) {
        m_prompter.msgBox("Invalid date(s)! Please enter dates in mm/dd/yyyy format.", ui::Buttons::OK,
                          ui::Icon::Information, "Quendle");
        return;
    }
    // The override cursor is pushed once, and restore pops it at most once because of the flag.
    // That lets every exit path call it without unbalancing the cursor stack.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool cursor = true;
    const auto restore = [&] {
        if (cursor)
            QApplication::restoreOverrideCursor();
        cursor = false;
    };
    try {
        auto& main = db::openConnection(core::coreState().gconMain, "Quendle");
        report::DataTable days = loadImportDays(main, from, to);
        if (days.rowCount() == 0) {
            restore();
            m_prompter.msgBox("No imports found for the selected data range.", ui::Buttons::OK, ui::Icon::Information,
                              "Quendle");
            return;
        }
        // The range shown on the report is the two texts as typed, joined by a hyphen, not the
        // parsed days.
        const report::ReportDefinition r = bindImportCaseManagement(
            std::move(days), txtStartDate->text() + u'-' + txtEndDate->text(), core::coreState().gstrRegistryName);
        // The cursor is restored before the modal preview opens, so the preview is not shown under
        // the wait cursor.
        restore();
        showReport(r);
    } catch (const AppError& e) {
        restore();
        m_prompter.msgBox("Error occurred in cmdOk_Click event.\nError: " + e.description() + "(" +
                              QString::number(e.number()) + ")",
                          ui::Buttons::OK, ui::Icon::Critical, "Quendle");
    }
}

// The dialog lives on the stack, parented to the window registered as "frmQuendle". It stays
// registered under its own name while execQuestion runs it modally.
void showImportCaseManagementWindow()
{
    auto& registry = ui::WindowRegistry::instance();
    frmImportCaseManagement w(ui::prompter(), registry.find("frmQuendle"));
    ui::ScopedWindow registered(&w, "frmImportCaseManagement");
    ui::execQuestion(w);
}

} // namespace quendle::history
