/*
 * Shows the Compare Results window. It has an unmatched and a matched field grid, a missing-fields
 * list and a title, all filled by RunComparison the first time the window is shown. The
 * constructor only builds the widgets, lays them out and sets both grids' value headings. m_result
 * starts with the two grids themselves, so the comparison writes rows straight into them while the
 * progress bar follows its percent callback. Print writes the result to a file and sends it to the
 * printer given at construction. A double click passes the row's item number to onFindField, and a
 * single click tints the grid that was clicked.
 */
#include "main/case_editor/frmCompare.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/fieldgrid/FieldGridView.h"
#include "main/fieldgrid/GridHelpers.h"
#include "platform/print/PrinterSurface.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendle::case_editor {

namespace {
constexpr std::uint32_t kClickedGridColour = 0x80FFFF; // light yellow (BGR)
}

// m_result is initialised from grdUnMatch and grdmatch, so those views must be built first. The
// header declares them before m_result, and that declaration order is what keeps this working.
frmCompare::frmCompare(CompareRequest request, ui::Prompter& prompter, print::PrintSurface& printer, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_request(std::move(request)), m_prompter(prompter),
      m_printer(printer), frmUnmatched(new QGroupBox(QStringLiteral("Unmatching Fields"), this)),
      frmMatched(new QGroupBox(QStringLiteral("Matching Fields"), this)),
      grdUnMatch(new core::FieldGridView(QStringLiteral("grdUnMatch"), frmUnmatched)),
      grdmatch(new core::FieldGridView(QStringLiteral("grdmatch"), frmMatched)),
      m_result{grdUnMatch->grid(), grdmatch->grid(), {}, {}}
{
    setObjectName(QStringLiteral("frmCompare"));
    // Registered by name so other code can find the window; the destructor removes it again.
    ui::WindowRegistry::instance().add(this, QStringLiteral("frmCompare"));
    setWindowTitle(QStringLiteral("Compare Results"));
    // Wider than its first 8205 twips, so that both value columns show whole.
    resize(grdUnMatch->twipsToPixelsX(9600), grdUnMatch->twipsToPixelsY(5400));

    lblMissing = new QLabel(QStringLiteral("Missing Fields"), this);
    lblMissing->setAlignment(Qt::AlignCenter);
    lstMissingFields = new QListWidget(this);
    chkView = new QCheckBox(QStringLiteral("Un-Matched Only"), this);
    lblTitle = new QLabel(this);
    lblTitle->setWordWrap(true);
    lblTitle->setMinimumHeight(grdUnMatch->twipsToPixelsY(1035));
    lblTitle->setStyleSheet(QStringLiteral("QLabel { color: rgb(0, 0, 128); font-weight: bold; }"));
    lblMsg = new QLabel(QStringLiteral("Comparing ..."), this);
    lblMsg->setStyleSheet(QStringLiteral("QLabel { color: rgb(128, 0, 0); }"));
    // The message label is shown only while comparing or printing.
    lblMsg->hide();
    pnlStatus = new QProgressBar(this);
    pnlStatus->setRange(0, 100);
    pnlStatus->setValue(0);
    cmdPrint = new QPushButton(QStringLiteral("&Print"), this);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);

    (new QVBoxLayout(frmUnmatched))->addWidget(grdUnMatch);
    (new QVBoxLayout(frmMatched))->addWidget(grdmatch);
    auto* left = new QVBoxLayout;
    left->addWidget(frmUnmatched);
    left->addWidget(frmMatched);
    auto* right = new QVBoxLayout;
    right->addWidget(lblMissing);
    right->addWidget(lstMissingFields);
    right->addWidget(chkView);
    right->addWidget(lblTitle);
    right->addWidget(lblMsg);
    right->addWidget(pnlStatus);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdPrint);
    buttons->addWidget(cmdClose);
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    // The grids take three parts of the width, and the side column takes one.
    main->addLayout(left, 3);
    main->addLayout(right, 1);

    // Both grids get the same two value headings, taken from the request.
    const QString first = FirstValueHeading(m_request);
    const QString second = SecondValueHeading(m_request);
    SetCompareGrid(grdUnMatch->grid(), first, second);
    SetCompareGrid(grdmatch->grid(), first, second);

    connect(chkView, &QCheckBox::toggled, this, [this](bool on) { setUnmatchedOnly(on); });
    connect(grdUnMatch, &core::FieldGridView::MouseDown, this, [this] { gridClicked(true); });
    connect(grdmatch, &core::FieldGridView::MouseDown, this, [this] { gridClicked(false); });
    // gridRow turns the view's row into a grid row, and gridDoubleClicked checks that row against
    // 1 to rows()-1.
    connect(grdUnMatch, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { gridDoubleClicked(true, grdUnMatch->gridModel()->gridRow(i.row())); });
    connect(grdmatch, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { gridDoubleClicked(false, grdmatch->gridModel()->gridRow(i.row())); });
    // cmdPrint_Click rethrows file errors after hiding its message, and they reach the Guarded
    // wrapper here.
    connect(cmdPrint, &QPushButton::clicked, this,
            core::Guarded(QStringLiteral("cmdPrint_Click"), [this] { cmdPrint_Click(); }));
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
}

frmCompare::~frmCompare()
{
    ui::WindowRegistry::instance().remove(this);
}

print::PrintSurface& frmCompare::programPrinter()
{
    // A single surface is made on the first call and returned by every later call.
    static print::PrinterSurface surface(print::programPrinter());
    return surface;
}

void frmCompare::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Every show event calls compareOnce, but m_loaded lets the comparison run only on the first
    // one.
    core::RunGuarded(m_prompter, QStringLiteral("Form_Activate"), [this] { compareOnce(); });
}

void frmCompare::compareOnce()
{
    if (m_loaded)
        return;
    m_loaded = true;
    lblMsg->setText(QStringLiteral("Comparing ..."));
    lblMsg->show();
    // repaint draws the message at once, because RunComparison then runs on this thread until it
    // finishes.
    lblMsg->repaint();
    // Precondition: the core state holds a layout when the window is first shown.
    const auto& info = *core::coreState().gobjLayout;
    RunComparison(m_request, info, m_result, [this](int percent) { pnlStatus->setValue(percent); });
    // The missing list is replaced, not added to.
    lstMissingFields->clear();
    lstMissingFields->addItems(m_result.missing);
    lblMsg->hide();
    lblTitle->setText(m_result.title);
    cmdClose->setFocus();
}

void frmCompare::setUnmatchedOnly(bool on)
{
    // Un-Matched Only hides the matched group, and the missing list stays visible either way.
    frmMatched->setVisible(!on);
    lblMissing->setVisible(true);
    lstMissingFields->setVisible(true);
}

void frmCompare::gridClicked(bool unmatched)
{
    // Exactly one grid gets the clicked colour and the other goes back to white. For example, a
    // click on grdmatch tints it and whitens grdUnMatch.
    grdUnMatch->grid().setBackColor(unmatched ? kClickedGridColour : core::FieldGrid::kWhite);
    grdmatch->grid().setBackColor(unmatched ? core::FieldGrid::kWhite : kClickedGridColour);
}

void frmCompare::gridDoubleClicked(bool unmatched, int row)
{
    const core::FieldGrid& grid = unmatched ? grdUnMatch->grid() : grdmatch->grid();
    // Rows outside 1 to rows()-1 do nothing, and so does any row when no onFindField is set.
    if (row < 1 || row >= grid.rows() || !onFindField)
        return;
    // Sends the Item column text of the double-clicked row.
    onFindField(grid.text(row, core::CompareGridColumn::Item));
}

void frmCompare::cmdPrint_Click()
{
    const QString path = CompareFilePath();
    lblMsg->setText(QStringLiteral("Generating output file ..."));
    lblMsg->show();
    lblMsg->repaint();
    // If writing fails, the message is hidden and the exception goes on, so nothing is sent to the
    // printer.
    try {
        WriteCompareFile(path, CompareFileLines(m_result, m_request.opener, m_request.caseId));
    } catch (...) {
        lblMsg->hide();
        throw;
    }
    lblMsg->setText(QStringLiteral("Sending to printer ..."));
    lblMsg->repaint();
    // The file is printed in the font family of the title label.
    PrintCompareFile(m_prompter, m_printer, path, lblTitle->font().family());
    lblMsg->clear();
    lblMsg->hide();
    cmdClose->setFocus();
}

} // namespace quendle::case_editor
