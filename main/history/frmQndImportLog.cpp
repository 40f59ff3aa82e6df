/*
 * Lists import log rows, all of them or those in a typed date range. Clicking a row loads that
 * import's detail rows into a lower grid that replaces a placeholder label. The clicked import's
 * id is kept in glngSelectedImportID, which the import detail window's Print also reads. m_log
 * holds the loaded log table, so row clicks and Print use the same rows the grid shows. An event
 * filter checks and rewrites each date box when it loses focus. Print binds the log rows and the
 * typed range into a report shown through the replaceable showReport.
 */
#include "main/history/frmQndImportLog.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/history/ImportLogBrowser.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenConnection.h"
#include "platform/error/AppError.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quendle::history {

namespace {

constexpr double kPixelsPerTwip = 96.0 / 1440.0;

db::Connection& mainConnection()
{
    return db::openConnection(core::coreState().gconMain, "Quendle");
}

// The grids are read-only, with single whole-row selection and rows one font height plus 6 pixels
// tall. Callers set the columns.
QTableWidget* makeGrid(QWidget* parent, const char* name)
{
    auto* grid = new QTableWidget(0, 0, parent);
    grid->setObjectName(name);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setWordWrap(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    return grid;
}

} // namespace

// A function-local static is set up on first call and lasts for the whole program. It stays 0
// until a log row is clicked. It is returned by reference, so assigning through it changes the
// shared value.
std::int64_t& glngSelectedImportID()
{
    static std::int64_t id = 0;
    return id;
}

frmQndImportLog::frmQndImportLog(ui::Prompter& prompter, QWidget* parent) : QDialog(parent), m_prompter(prompter)
{
    setObjectName("frmQndImportLog");
    setWindowTitle("Import Log");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* range = new QGroupBox("Select a date range", this);
    range->setStyleSheet("QGroupBox { font-weight: bold; }");
    auto* rangeLayout = new QGridLayout(range);
    // Each date box holds at most 10 characters, the length of mm/dd/yyyy. This dialog filters its
    // events so focus-out can be checked. The title, box and hint are stacked in one column.
    const auto dateBox = [&](const char* name, const char* label, int column) {
        auto* box = new QLineEdit(range);
        box->setObjectName(name);
        box->setMaxLength(10);
        box->installEventFilter(this);
        auto* title = new QLabel(label, range);
        auto* hint = new QLabel("mm/dd/yyyy", range);
        rangeLayout->addWidget(title, 0, column);
        rangeLayout->addWidget(box, 1, column);
        rangeLayout->addWidget(hint, 2, column);
        return box;
    };
    txtFrom = dateBox("txtFrom", "From", 0);
    txtTo = dateBox("txtTo", "To", 1);
    cmdSelectDate = new QPushButton("&Select", range);
    cmdSelectDate->setObjectName("cmdSelectDate");
    rangeLayout->addWidget(cmdSelectDate, 1, 2);
    top->addWidget(range);
    top->addStretch();
    auto* buttons = new QGridLayout;
    cmdSelect = new QPushButton("&Select All", this);
    cmdSelect->setObjectName("cmdSelect");
    cmdClose = new QPushButton("&Close", this);
    cmdClose->setObjectName("cmdClose");
    cmdHelp = new QPushButton(this);
    cmdHelp->setObjectName("cmdHelp");
    cmdHelp->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    cmdHelp->setToolTip("Help");
    cmdPrint = new QPushButton(this);
    cmdPrint->setObjectName("cmdPrint");
    cmdPrint->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    cmdPrint->setToolTip("Print");
    buttons->addWidget(cmdSelect, 0, 0);
    buttons->addWidget(cmdClose, 0, 1);
    buttons->addWidget(cmdHelp, 0, 2);
    buttons->addWidget(cmdPrint, 1, 2);
    top->addLayout(buttons);
    layout->addLayout(top);

    grdLog = makeGrid(this, "grdLog");
    // 2175 twips give a log grid 145 pixels high; the detail panel below is 4215 twips, or 281
    // pixels.
    grdLog->setFixedHeight(int(2175 * kPixelsPerTwip));
    layout->addWidget(grdLog);

    auto* panel = new QWidget(this);
    panel->setFixedHeight(int(4215 * kPixelsPerTwip));
    // Page 0 is the placeholder label and page 1 is the detail grid with its total. grdLog_Click
    // switches to page 1.
    auto* stack = new QStackedLayout(panel);
    lblPanel = new QLabel("Select on an import above to display detailed information here", panel);
    lblPanel->setObjectName("lblPanel");
    lblPanel->setAlignment(Qt::AlignCenter);
    auto* details = new QWidget(panel);
    auto* detailLayout = new QVBoxLayout(details);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    grdImportDetail = makeGrid(details, "grdImportDetail");
    lblTotal = new QLabel(details);
    lblTotal->setObjectName("lblTotal");
    lblTotal->setStyleSheet("color: blue");
    detailLayout->addWidget(grdImportDetail);
    detailLayout->addWidget(lblTotal);
    stack->addWidget(lblPanel);
    stack->addWidget(details);
    layout->addWidget(panel);
    // 10035 by 8085 twips is 669 by 544 pixels.
    resize(int(10035 * kPixelsPerTwip), int(8085 * kPixelsPerTwip));

    showReport = [this](const report::ReportDefinition& r) { report::showPreview(r, this, report::PreviewMode::Modal); };
    connect(cmdSelect, &QPushButton::clicked, this, core::Guarded("cmdSelect_Click", [this] { LoadImportLog(1); }));
    connect(cmdSelectDate, &QPushButton::clicked, this, core::Guarded("cmdSelectDate_Click", [this] { cmdSelectDate_Click(); }));
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ui::HelpService::open(5019); });
    connect(cmdPrint, &QPushButton::clicked, this, core::Guarded("cmdPrint_Click", [this] { cmdPrint_Click(); }));
    connect(grdLog, &QTableWidget::cellClicked, this,
            [this](int row, int) { core::RunGuarded("grdLog_Click", [&] { grdLog_Click(row); }); });
    // The full log loads as soon as the window is built.
    LoadImportLog(1);
}

// The event is always passed on to the base class, so normal focus handling still happens after
// the check.
bool frmQndImportLog::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == txtFrom || watched == txtTo) && event->type() == QEvent::FocusOut)
        dateBox_LostFocus(static_cast<QLineEdit*>(watched));
    return QDialog::eventFilter(watched, event);
}

// Mode 2 reads the typed range; any other mode loads every row. Both days are parsed from
// checkLogDate's text, and an invalid day throws before the grid is cleared, so the old list
// stays.
void frmQndImportLog::LoadImportLog(int mode)
{
    std::optional<ImportLogRange> range;
    if (mode == 2) {
        const auto day = [](const QLineEdit* box) {
            return QDate::fromString(checkLogDate(box->text().trimmed()).text, QStringLiteral("MM/dd/yyyy"));
        };
        range = ImportLogRange{day(txtFrom), day(txtTo)};
        if (!range->from.isValid() || !range->to.isValid())
            throw AppError(errnum::TypeMismatch, "Quendle", "Type mismatch");
    }
    const QStringList titles = importLogTitles();
    const std::vector<int> widths = importLogWidths();
    grdLog->clear();
    grdLog->setRowCount(0);
    grdLog->setColumnCount(int(titles.size()));
    grdLog->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < titles.size(); ++c)
        grdLog->setColumnWidth(c, std::max(1, int(widths[size_t(c)] * kPixelsPerTwip)));
    // m_log is emptied before loading. If loading throws, m_log and the grid both hold no rows, so
    // clicks and Print see nothing stale.
    m_log = report::DataTable();
    m_log = loadImportLog(mainConnection(), range);
    grdLog->setRowCount(m_log.rowCount());
    for (int r = 0; r < m_log.rowCount(); ++r) {
        const QStringList cells = importLogCells(m_log, r);
        for (int c = 0; c < cells.size(); ++c)
            grdLog->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    grdLog->setCurrentCell(m_log.rowCount() ? 0 : -1, 0);
}

void frmQndImportLog::cmdSelectDate_Click()
{
    // Only blank boxes are caught here. LoadImportLog checks the dates themselves and throws, and
    // the cmdSelectDate_Click guard handles that.
    if (txtFrom->text().trimmed().isEmpty() || txtTo->text().trimmed().isEmpty()) {
        m_prompter.msgBox("Incomplete date range.", ui::Buttons::OK, ui::Icon::Critical, "Import Log");
        return;
    }
    LoadImportLog(2);
}

void frmQndImportLog::dateBox_LostFocus(QLineEdit* box)
{
    // Only the To box is trimmed before the check; the From text goes to checkLogDate as typed.
    if (box == txtTo)
        box->setText(box->text().trimmed());
    if (box->text().isEmpty())
        return;
    const LogDateEntry entry = checkLogDate(box->text());
    // The box takes checkLogDate's text even when the date is invalid. Focus then returns to the
    // box after the message.
    box->setText(entry.text);
    if (!entry.valid) {
        m_prompter.msgBox("Invalid Date.", ui::Buttons::OK, ui::Icon::Critical, "Import");
        box->setFocus();
    }
}

void frmQndImportLog::grdLog_Click(int row)
{
    if (row < 0 || row >= m_log.rowCount())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor pops the wait cursor on every exit, including the not-found return and
    // exceptions.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The detail page is shown and emptied before loading, so a missing import leaves an empty
    // grid rather than the previous import's rows.
    static_cast<QStackedLayout*>(lblPanel->parentWidget()->layout())->setCurrentIndex(1);
    grdImportDetail->clear();
    grdImportDetail->setRowCount(0);
    const std::int64_t id = importLogId(m_log, row);
    // The id is stored before the rows are loaded, so even an import with no details becomes the
    // one the detail window's Print lists.
    glngSelectedImportID() = id;
    const report::DataTable rows = loadImportDetail(mainConnection(), id);
    if (rows.rowCount() == 0) {
        m_prompter.msgBox("Import details for ImportID = " + QString::number(id) + " not found.", ui::Buttons::OK,
                          ui::Icon::Critical, "Quendle");
        return;
    }
    // The columns come from the result's own column names.
    grdImportDetail->setColumnCount(int(rows.columns().size()));
    grdImportDetail->setHorizontalHeaderLabels(rows.columns());
    grdImportDetail->setRowCount(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r)
        for (int c = 0; c < rows.columns().size(); ++c)
            grdImportDetail->setItem(r, c, new QTableWidgetItem(rows.value(r, c).toString()));
    lblTotal->setText("Total Records: " + QString::number(rows.rowCount()));
}

void frmQndImportLog::cmdPrint_Click()
{
    if (m_log.rowCount() == 0) {
        m_prompter.msgBox("Nothing to print.", ui::Buttons::OK, ui::Icon::None, QString());
        return;
    }
    try {
        // The report range is built from the date boxes' raw text, not from the range last loaded.
        showReport(bindImportLogReport(importLogReportRows(m_log), importLogDateRange(txtFrom->text(), txtTo->text())));
    } catch (const AppError& e) {
        m_prompter.msgBox("Source: PrintLogEntry\n" + e.description() + "(" + QString::number(e.number()) + ")",
                          ui::Buttons::OK, ui::Icon::Critical, "Quendle");
    }
}

} // namespace quendle::history

namespace quendle::history {

void showImportLogWindow()
{
    auto& registry = ui::WindowRegistry::instance();
    frmQndImportLog w(ui::prompter(), registry.find("frmQuendle"));
    ui::ScopedWindow registered(&w, "frmQndImportLog");
    ui::execQuestion(w);
}

} // namespace quendle::history
