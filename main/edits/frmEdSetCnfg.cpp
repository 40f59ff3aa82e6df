/*
 * Builds the individual-edit grid dialog, a table view over an IndividualEditGrid model that is
 * loaded from the shared edit state. The constructor lays out a result panel, a read-only
 * single-selection table and OK/Cancel, then sizes the table from the model. The model holds every
 * Yes/No value, and mirror copies its titles and cells into the table after each change. A
 * double-click toggles the current cell in the model and mirrors again. OK passes the model to
 * apply with the prompter and edit state, then accepts; Cancel rejects and writes nothing.
 */
#include "main/edits/frmEdSetCnfg.h"

#include "main/core/ActionGuard.h"
#include "main/core/FieldHelpers.h"
#include "main/edits/EditState.h"
#include "platform/ui/WindowKeys.h"

#include <QHBoxLayout>

#include <algorithm>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quendle::edits {

namespace {

// Twip widths, one per column from the name column (index 0) to kLastOption; both width loops
// index it up to kLastOption, so it must hold at least kLastOption + 1 entries.
constexpr int kWidths[] = {4200, 825, 775, 625, 575, 775, 610};
// Minimum header height in twips, converted with the vertical DPI so that titles of several lines
// fit.
constexpr int kTitleHeight = 850;

// Turns CR-LF breaks into the single newline that Qt header labels break on; for example "A\r\nB"
// becomes "A\nB".
QString headerText(const QString& title)
{
    return QString(title).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

frmEdSetCnfg::frmEdSetCnfg(ui::Prompter& prompter, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmEdSetCnfg"));
    setWindowTitle(QStringLiteral("Individual Edit Configuration"));
    pnlESRslt = new QLabel(this);
    pnlESRslt->setObjectName(QStringLiteral("pnlESRslt"));
    pnlESRslt->setFrameShape(QFrame::Panel);
    pnlESRslt->setFrameShadow(QFrame::Sunken);
    pnlESRslt->setAlignment(Qt::AlignCenter);
    grdEdSet = new QTableWidget(this);
    grdEdSet->setObjectName(QStringLiteral("grdEdSet"));
    grdEdSet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdEdSet->setSelectionMode(QAbstractItemView::SingleSelection);
    grdEdSet->verticalHeader()->setVisible(false);
    lblNote = new QLabel(QStringLiteral("* Column Options may be combined."), this);
    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdClose = new QPushButton(QStringLiteral("Cancel"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    ui::setDefaultButton(cmdOk);
    ui::setCancelButton(cmdClose);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblNote);
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlESRslt);
    layout->addWidget(grdEdSet, 1);
    layout->addLayout(buttons);

    const EditState& s = editState();
    pnlESRslt->setText(IndividualEditGrid::panelText(s).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The grid must be loaded before the table is sized, because rowCount comes from it.
    m_grid.load(s);
    grdEdSet->setColumnCount(IndividualEditGrid::kLastOption + 1);
    grdEdSet->setRowCount(m_grid.rowCount());
    // First pass: the twip widths in pixels. The sum is discarded and recomputed below, once the
    // titles are in and can widen columns.
    int width = 0;
    for (int c = 0; c <= IndividualEditGrid::kLastOption; ++c) {
        const int pixels = core::TwipsToPixels(kWidths[c], logicalDpiX());
        grdEdSet->setColumnWidth(c, pixels);
        width += pixels;
    }
    grdEdSet->horizontalHeader()->setMinimumHeight(core::TwipsToPixels(kTitleHeight, logicalDpiY()));
    grdEdSet->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Model rows are 1-based and table rows are 0-based, hence r - 1. Option cells start empty,
    // and mirror fills them.
    for (int r = 1; r <= m_grid.rowCount(); ++r) {
        grdEdSet->setItem(r - 1, 0, new QTableWidgetItem(m_grid.editName(r)));
        for (int c = IndividualEditGrid::kFirstOption; c <= IndividualEditGrid::kLastOption; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            grdEdSet->setItem(r - 1, c, item);
        }
    }
    // mirror calls setText on the items created above, so it must run after them.
    mirror();
    // Titles in this font may need more room than the twips give.
    width = 0;
    for (int c = 0; c <= IndividualEditGrid::kLastOption; ++c) {
        grdEdSet->setColumnWidth(c, std::max(grdEdSet->columnWidth(c), grdEdSet->horizontalHeader()->sectionSizeHint(c)));
        width += grdEdSet->columnWidth(c);
    }
    // Starts on the first option cell rather than the name column; skipped when there are no rows.
    if (m_grid.rowCount() > 0)
        grdEdSet->setCurrentCell(0, 1);
    // Window width is the summed column widths plus 40 pixels of margin; for example, columns
    // totalling 600 pixels give a 640 by 480 window.
    resize(width + 40, 480);

    connect(grdEdSet, &QTableWidget::cellDoubleClicked, this, [this](int, int) { grdEdSet_DblClick(); });
    connect(cmdOk, &QPushButton::clicked, this, core::Guarded(QStringLiteral("frmEdSetCnfg.cmdOk_Click"), [this] { cmdOk_Click(); }));
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

void frmEdSetCnfg::mirror()
{
    // The name column's blanks right-align its last line; here the header item aligns it.
    QStringList nameLines = headerText(IndividualEditGrid::nameTitle()).split(u'\n');
    for (QString& line : nameLines)
        line = line.trimmed();
    // Only the name title has each of its lines trimmed; option titles are trimmed as a whole, so
    // their inner breaks stay.
    QStringList titles{nameLines.join(u'\n')};
    for (int c = IndividualEditGrid::kFirstOption; c <= IndividualEditGrid::kLastOption; ++c)
        titles << headerText(m_grid.title(c)).trimmed();
    grdEdSet->setHorizontalHeaderLabels(titles);
    grdEdSet->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Every option cell is rewritten from the model on each call, so the table matches the model
    // whatever a toggle changed.
    for (int r = 1; r <= m_grid.rowCount(); ++r)
        for (int c = IndividualEditGrid::kFirstOption; c <= IndividualEditGrid::kLastOption; ++c)
            grdEdSet->item(r - 1, c)->setText(m_grid.yes(r, c) ? QStringLiteral("Yes") : QString());
}

void frmEdSetCnfg::grdEdSet_DblClick()
{
    // currentRow is -1 when no cell is current, which the check below turns away.
    const int row = grdEdSet->currentRow();
    const int column = grdEdSet->currentColumn();
    // The fixed column holds the names: nothing to toggle there.
    if (row < 0 || column < IndividualEditGrid::kFirstOption)
        return;
    // row + 1 turns the table row into the model's 1-based row; the column needs no shift.
    m_grid.toggle(editState(), row + 1, column);
    mirror();
}

void frmEdSetCnfg::cmdOk_Click()
{
    // apply runs before accept, so the dialog closes only after the options have been handed over.
    m_grid.apply(m_prompter, editState());
    accept();
}

} // namespace quendle::edits
