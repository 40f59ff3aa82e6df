/*
 * Builds the "Updates History" dialog and its "Linkages History" subclass through one protected
 * constructor, which takes the object name, caption, column widths in twips and whether Print is
 * offered. The updates ShowLog clears the grid, loads the record's header and then its detail rows
 * from the main connection, and turns each into grid lines through addLine. The header and rows
 * stay in members so that cmdPrint_Click can later bind them into the case history preview. The
 * linkages ShowLog fills the grid from loadLinkageLines alone, with Print hidden. An AppError
 * while loading or printing is shown through the prompter and is not rethrown.
 */
#include "main/history/frmUpdateLog.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/history/LinkagesHistory.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenConnection.h"
#include "platform/error/AppError.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/Prompter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quendle::history {

namespace {

// Twips to pixels at 96 dpi, with 1440 twips per inch: a 2200-twip column gives int(146.67) = 146
// pixels.
constexpr double kPixelsPerTwip = 96.0 / 1440.0;

} // namespace

// Five columns with Print shown; each 1300-twip column is 86 pixels wide.
frmUpdateLog::frmUpdateLog(ui::Prompter& prompter, QWidget* parent)
    : frmUpdateLog(prompter, parent, "frmUpdateLog", "Updates History", {2200, 1300, 1300, 1300, 1300}, true)
{
}

frmUpdateLog::frmUpdateLog(ui::Prompter& prompter, QWidget* parent, const char* name, const QString& caption,
                           const std::vector<int>& widths, bool withPrint)
    : QDialog(parent), m_prompter(prompter)
{
    setObjectName(name);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    const int columns = int(widths.size());
    // The column count comes from widths, so addLine drops any cell past the last width given.
    MSFlexGrid1 = new QTableWidget(0, columns, this);
    MSFlexGrid1->setObjectName("MSFlexGrid1");
    MSFlexGrid1->verticalHeader()->hide();
    MSFlexGrid1->setHorizontalHeaderLabels(QStringList(columns, QString()));
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only the Print variant turns off selection; the linkages grid keeps the default selection
    // mode.
    if (withPrint)
        MSFlexGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    for (int c = 0; c < columns; ++c)
        MSFlexGrid1->setColumnWidth(c, int(widths[size_t(c)] * kPixelsPerTwip));
    layout->addWidget(MSFlexGrid1);
    auto* buttons = new QHBoxLayout;
    cmdClose = new QPushButton("&Close", this);
    cmdClose->setObjectName("cmdClose");
    cmdPrint = new QPushButton(this);
    cmdPrint->setObjectName("cmdPrint");
    cmdPrint->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    cmdPrint->setToolTip("Print");
    buttons->addWidget(cmdClose);
    buttons->addWidget(cmdPrint);
    buttons->addStretch();
    // Print is hidden but still created and connected, so cmdPrint is never null in either
    // variant.
    cmdPrint->setVisible(withPrint);
    layout->addLayout(buttons);
    // Twips divided by 15: Updates opens at 542 by 377 pixels, Linkages at 613 by 374.
    resize(int((withPrint ? 8130 : 9195) * kPixelsPerTwip), int((withPrint ? 5655 : 5610) * kPixelsPerTwip));
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdPrint, &QPushButton::clicked, this, core::Guarded("cmdPrint_Click", [this] { cmdPrint_Click(); }));
}

void frmUpdateLog::addLine(const HistoryLine& line)
{
    const int row = MSFlexGrid1->rowCount();
    MSFlexGrid1->insertRow(row);
    // Cells past the column count are ignored, and a line with fewer cells leaves the trailing
    // columns without items.
    for (int c = 0; c < line.cells.size() && c < MSFlexGrid1->columnCount(); ++c) {
        auto* item = new QTableWidgetItem(line.cells[c]);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // boldAll bolds every cell; boldFirstTwo bolds only columns 0 and 1.
        if (line.boldAll || (line.boldFirstTwo && c < 2)) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
        }
        MSFlexGrid1->setItem(row, c, item);
    }
}

void frmUpdateLog::ShowLog(const QString& id, const QString& kind, std::int64_t caseId)
{
    // Grid, header and rows are reset first so that Print never uses a previous record. If the
    // header loads but the rows fail, the header lines stay shown, m_header is set and m_rows is
    // empty.
    MSFlexGrid1->setRowCount(0);
    m_header.reset();
    m_rows = report::DataTable();
    try {
        auto& main = db::openConnection(core::coreState().gconMain, "Quendle");
        const HistoryRecord record{id, kind, caseId};
        // The header is loaded and added before the rows, so its lines always come first in the
        // grid.
        m_header = loadHistoryHeader(main, record);
        for (const HistoryLine& line : historyHeaderLines(*m_header))
            addLine(line);
        m_rows = loadHistoryRows(main, record);
        for (const HistoryLine& line : historyRowLines(m_rows))
            addLine(line);
    } catch (const AppError& e) {
        m_prompter.msgBox("Error loading grid.\n" + e.description() + "(" + QString::number(e.number()) + ")",
                          ui::Buttons::OK, ui::Icon::None, QString());
    }
}

void frmUpdateLog::cmdPrint_Click()
{
    try {
        // With no header loaded, the thrown ObjectNotSet is caught below and reported as a
        // printing error.
        if (!m_header)
            throw AppError(errnum::ObjectNotSet, "Quendle", "Object variable or With block variable not set");
        report::showPreview(bindCaseHistory(*m_header, m_rows), this, report::PreviewMode::Modal);
    } catch (const AppError& e) {
        m_prompter.msgBox("Error occurred while printing the case history.\n" + e.description() + "(" +
                              QString::number(e.number()) + ")",
                          ui::Buttons::OK, ui::Icon::Critical, "Quendle");
    }
}

frmLinkagesLog::frmLinkagesLog(ui::Prompter& prompter, QWidget* parent)
    : frmUpdateLog(prompter, parent, "frmLinkagesLog", "Linkages History", {1000, 3500, 1300}, false)
{
}

// ShowLog is not virtual, so a call through an frmUpdateLog reference runs the updates loader
// instead of this one.
void frmLinkagesLog::ShowLog(const QString& id, const QString& kind, std::int64_t caseId)
{
    // Only the grid is cleared; m_header and m_rows are never set in this variant, so they are
    // left alone.
    MSFlexGrid1->setRowCount(0);
    try {
        auto& main = db::openConnection(core::coreState().gconMain, "Quendle");
        for (const HistoryLine& line : loadLinkageLines(main, {id, kind, caseId}))
            addLine(line);
    } catch (const AppError& e) {
        m_prompter.msgBox("Error loading grid.\n" + e.description() + "(" + QString::number(e.number()) + ")",
                          ui::Buttons::OK, ui::Icon::None, QString());
    }
}

} // namespace quendle::history
