#include "main/pending/frmPending.h"

#include "main/case_editor/frmCompare.h"
#include "main/case_editor/frmNotes.h"
#include "main/case_editor/frmText.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/RecordLayout.h"
#include "main/core/Rights.h"
#include "main/fieldgrid/FieldGridView.h"
#include "main/fieldgrid/GridHelpers.h"
#include "main/linkage/LinkageRun.h"
#include "main/linkage/frmLogGrid.h"
#include "main/pending/PendingDialogs.h"
#include "main/pending/PendingDisposition.h"
#include "main/pending/PendingHold.h"
#include "main/pending/PendingHooks.h"
#include "main/pending/PendingList.h"
#include "main/pending/PendingRemarks.h"
#include "main/records/CaseLog.h"
#include "main/records/WriteHold.h"
#include "main/shell/Commands.h"
#include "main/shell/MdiChild.h"
#include "main/shell/frmQuendle.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/ListClick.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quendle::pending {

namespace {
// The Text window over a copy of a record's text items, for reading beside the pending window.
void showTextWindow(QWidget* owner, ui::Prompter& prompter, const QString& remarks, const QString& title)
{
    auto items = std::make_shared<dataobjects::TextItems>();
    core::coreState().gobjLayout->SplitTextFields(remarks, *items);
    auto model = std::make_unique<case_editor::TextWindowModel>(
        *core::coreState().gobjLayout, case_editor::TextMode::Pending, [items] { return items.get(); }, title);
    auto* window = new case_editor::frmText(std::move(model), prompter, owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    window->show();
}
} // namespace

namespace {

using dataobjects::FieldValue;

constexpr int kTagRole = Qt::UserRole;
constexpr int kKeyRole = Qt::UserRole + 1;
constexpr std::uint32_t kSelectedGridColour = 0x80FFFF;

QString text(const FieldValue& v)
{
    return v ? *v : QString();
}

// "Abs#:id H:n" with the reporting hospital's number without leading zeros.
QString abstractCaption(const QString& prefix, const dataobjects::RecordObject& a, bool withSeq)
{
    const QString rep = text(a.Fields(QStringLiteral("RepHosp"))).trimmed();
    QString caption = prefix + text(a.Fields(QStringLiteral("AbsRefID"))).trimmed();
    if (rep.isEmpty())
        return caption + QStringLiteral(" H:");
    caption += (withSeq ? QStringLiteral(", H:") : QStringLiteral(" H:")) + QString::number(rep.toLongLong());
    if (withSeq)
        caption += QStringLiteral(", TumSeq:") + text(a.Fields(QStringLiteral("SeqNumCentr")));
    return caption;
}

// The pending list: Home and End go to the first and last abstract, as the keys that move
// through a list of rows do (a grid of cells would move along the row). A press that reaches no
// row (the empty room right of or below the rows) leaves the highlight on the abstract worked.
class PendingListView : public QTableView {
public:
    using QTableView::QTableView;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (action == MoveHome || action == MoveEnd)
            modifiers |= Qt::ControlModifier;
        return QTableView::moveCursor(action, modifiers);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (!indexAt(event->position().toPoint()).isValid()) {
            event->accept();
            return;
        }
        QTableView::mousePressEvent(event);
    }
};

core::frmQuendle* mainWindow()
{
    return qobject_cast<core::frmQuendle*>(ui::WindowRegistry::instance().find(QStringLiteral("frmQuendle")));
}

void showHoldButton(bool visible)
{
    // The toolbar holds the button through an action: its visibility is the action's.
    if (auto* w = mainWindow())
        if (auto* a = w->action(QStringLiteral("cmdHoldAbstract")))
            a->setVisible(visible);
}

void hideEditsButtons()
{
    if (auto* w = mainWindow())
        for (const char* control : {"cmdEdits", "cmdActiveEdits"})
            if (auto* a = w->action(QString::fromLatin1(control)))
                a->setVisible(false);
}

} // namespace

frmPending::frmPending(ui::Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_prompter(prompter), m_session(core::DataServices())
{
    setObjectName(QStringLiteral("frmPending"));
    setWindowTitle(QStringLiteral("Pending Abstract Disposition System"));
    ui::WindowRegistry::instance().add(this, QStringLiteral("frmPending"));

    QWidget* picLeft = buildListPane();
    QWidget* picRight = buildCasePane();
    splitter = new QSplitter(this);
    splitter->addWidget(picLeft);
    splitter->addWidget(picRight);
    (new QVBoxLayout(this))->addWidget(splitter);
    wireLists();
    wireGrids();
    wireButtons();

    m_settings = ReadPendingSettings(m_prompter);
    fraDisposeOptions->setEnabled(false);
    fraPending->setVisible(false);
    InitializeForm();
    resize(1100, 700);
}

// Left pane: the list, the match list and the taken abstract.
QWidget* frmPending::buildListPane()
{
    auto* picLeft = new QWidget(this);
    m_list = new PendingListModel(this);
    lstPAbs = new PendingListView(picLeft);
    lstPAbs->setObjectName(QStringLiteral("lstPAbs"));
    lstPAbs->setModel(m_list);
    lstPAbs->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstPAbs->setSelectionMode(QAbstractItemView::SingleSelection);
    lstPAbs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstPAbs->verticalHeader()->setDefaultSectionSize(18);
    // The row numbers only guide the eye: a click on one moves no highlight, as the list's Click
    // (which takes the row, or refuses it) belongs to the row's cells.
    lstPAbs->verticalHeader()->setSectionsClickable(false);
    lstPAbs->setMouseTracking(true);
    chkExpand = new QCheckBox(QStringLiteral("Expand"), picLeft);
    chkShowToolTip = new QCheckBox(QStringLiteral("&Show Tooltip"), picLeft);
    chkShowToolTip->setChecked(true);
    lblStatus = new QLabel(picLeft);
    lblStatus->setStyleSheet(QStringLiteral("color: red"));
    lblStatus->setWordWrap(true);
    lstMatch = new QListWidget(picLeft);
    lstMatch->setObjectName(QStringLiteral("lstMatch"));
    lblMatchcount = new QLabel(QStringLiteral("0 matches"), picLeft);
    lblMatchcount->setStyleSheet(QStringLiteral("color: blue"));
    cmdTextPending = new QPushButton(QStringLiteral("Text"), picLeft);
    fraPending = new QGroupBox(QStringLiteral("Pending Abstract"), picLeft);
    grdPending = new core::FieldGridView(QStringLiteral("grdPending"), fraPending);
    grdPending->setFitColumnsToText(true);
    auto* pendingLayout = new QVBoxLayout(fraPending);
    pendingLayout->addWidget(grdPending);
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkExpand);
    checks->addWidget(chkShowToolTip);
    checks->addWidget(lblStatus, 1);
    auto* matchHead = new QHBoxLayout;
    matchHead->addWidget(new QLabel(QStringLiteral("Patient ID                 Score  "), picLeft));
    matchHead->addStretch();
    matchHead->addWidget(lblMatchcount);
    matchHead->addWidget(cmdTextPending);
    auto* left = new QVBoxLayout(picLeft);
    left->addWidget(lstPAbs, 3);
    left->addLayout(checks);
    left->addLayout(matchHead);
    left->addWidget(lstMatch, 1);
    left->addWidget(fraPending, 3);
    return picLeft;
}

// Right pane: the matched case and the disposition.
QWidget* frmPending::buildCasePane()
{
    auto* picRight = new QWidget(this);
    buildMatchedCaseBox(picRight);
    buildDisposeBox(picRight);
    cmdClose1 = new QPushButton(QStringLiteral("Close"), picRight);
    QFont bold = cmdClose1->font();
    bold.setBold(true);
    cmdClose1->setFont(bold);
    auto* right = new QVBoxLayout(picRight);
    right->addWidget(fraMatchCaseDetail, 1);
    right->addWidget(fraDisposeOptions);
    right->addWidget(cmdClose1, 0, Qt::AlignRight);
    return picRight;
}

void frmPending::buildMatchedCaseBox(QWidget* pane)
{
    fraMatchCaseDetail = new QGroupBox(QStringLiteral("Matched Patient"), pane);
    auto* caseLayout = new QGridLayout(fraMatchCaseDetail);
    auto* frame1 = new QGroupBox(QStringLiteral("Matched Case Outline"), fraMatchCaseDetail);
    outlinecase = new QTreeWidget(frame1);
    outlinecase->setHeaderHidden(true);
    auto* frame1Layout = new QVBoxLayout(frame1);
    frame1Layout->addWidget(outlinecase);
    auto* gridButtons = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        rbgrids[i] = new QRadioButton(QStringLiteral("G%1").arg(i + 1), frame1);
        gridButtons->addWidget(rbgrids[i]);
    }
    frame1Layout->addLayout(gridButtons);
    caseLayout->addWidget(frame1, 0, 0);
    for (int n = 1; n <= 3; ++n) {
        fraGrid[n] = new QGroupBox(QStringLiteral("G%1").arg(n), fraMatchCaseDetail);
        GridNum[n] = new core::FieldGridView(QStringLiteral("GridNum%1").arg(n), fraGrid[n]);
        GridNum[n]->setFitColumnsToText(true);
        (new QVBoxLayout(fraGrid[n]))->addWidget(GridNum[n]);
        caseLayout->addWidget(fraGrid[n], n == 1 ? 0 : 1, n == 1 ? 1 : n - 2);
    }
    auto* frame2 = new QHBoxLayout;
    cmdTransfer = new QPushButton(QStringLiteral("Assign PatientID"), fraMatchCaseDetail);
    cmdCompare = new QPushButton(QStringLiteral("Compare"), fraMatchCaseDetail);
    cmdAbsText = new QPushButton(QStringLiteral("Text"), fraMatchCaseDetail);
    frame2->addWidget(cmdTransfer);
    frame2->addWidget(cmdCompare);
    frame2->addWidget(cmdAbsText);
    frame2->addStretch();
    caseLayout->addLayout(frame2, 2, 0, 1, 2);
}

void frmPending::buildDisposeBox(QWidget* pane)
{
    fraDisposeOptions = new QGroupBox(QStringLiteral("Dispose Pending Abstract As"), pane);
    auto* dispose = new QGridLayout(fraDisposeOptions);
    const char* captions[5] = {"New Patient", "New Tumor", "New Facility", "Non-Analytical", "Void"};
    for (int i = 0; i < 5; ++i) {
        optDispose[i] = new QRadioButton(QString::fromLatin1(captions[i]), fraDisposeOptions);
        dispose->addWidget(optDispose[i], 0, i);
        connect(optDispose[i], &QRadioButton::clicked, this, [this, i] {
            const bool seq = i <= kNewFacility;
            Label2->setEnabled(seq);
            txtTumSeq->setEnabled(seq);
            if (seq)
                txtTumSeq->setFocus();
        });
    }
    optDispose[kNonAnalytical]->setEnabled(false);
    Label2 = new QLabel(QStringLiteral("Assign Sequence Number--Central: (02 to 25)"), fraDisposeOptions);
    txtTumSeq = new QLineEdit(fraDisposeOptions);
    txtTumSeq->setMaxLength(2);
    txtTumSeq->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), txtTumSeq));
    txtTumSeq->setStyleSheet(QStringLiteral("background: red; color: white; font-weight: bold"));
    txtTumSeq->setMaximumWidth(40);
    cmdSave = new QPushButton(QStringLiteral("&Save Disposition"), fraDisposeOptions);
    cmdFennick = new QPushButton(QStringLiteral("&Fennick"), fraDisposeOptions);
    dispose->addWidget(Label2, 1, 0, 1, 3);
    dispose->addWidget(txtTumSeq, 1, 3);
    dispose->addWidget(cmdSave, 2, 0, 1, 2);
    dispose->addWidget(cmdFennick, 2, 3, 1, 2);
}

void frmPending::wireLists()
{
    // The list's Click and its SelChange: a row the user clicks or moves to with the keys is taken,
    // the previous one given back; the program's own moves of the current row take nothing.
    ui::onListClick(lstPAbs, [this](const QModelIndex& i) {
        core::RunGuarded(m_prompter, QStringLiteral("lstPAss_Click"), [this, i] { ShowNextPending(i.row()); });
    });
    connect(lstPAbs->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        core::RunGuarded(m_prompter, QStringLiteral("lstPAss_Click"), [this, c] {
            m_list->sortByHeader(c);
            InitializeForm();
        });
    });
    connect(lstPAbs->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int px) {
        m_list->setColumnWidth(c, px * 15);
    });
    connect(lstPAbs, &QTableView::entered, this, [this](const QModelIndex& i) {
        lstPAbs->setToolTip(chkShowToolTip->isChecked() ? m_list->tooltipText(i.row()) : QString());
    });
    ui::onListClick(lstMatch, [this](QListWidgetItem* item) {
        core::RunGuarded(m_prompter, QStringLiteral("lstMatch_Click"), [this, item] { lstMatch_Click(lstMatch->row(item)); });
    });
    ui::onListClick(outlinecase, [this](QTreeWidgetItem* node) {
        core::RunGuarded(m_prompter, QStringLiteral("outlinecase_Click"), [this, node] { outlinecase_Click(node); });
    });
    connect(outlinecase, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* node) { node->setExpanded(true); });
    connect(chkExpand, &QCheckBox::toggled, this, [this](bool on) { lstMatch->setVisible(!on); fraPending->setVisible(!on); });
}

// The case grids and the pending abstract's grid select themselves on a click.
void frmPending::wireGrids()
{
    for (int n = 1; n <= 3; ++n)
        connect(GridNum[n], &core::FieldGridView::MouseDown, this,
                core::Guarded(QStringLiteral("GridNum%1_MouseDown").arg(n), [this, n] { GridMouseDown(n); }));
    connect(grdPending, &core::FieldGridView::MouseDown, this,
            core::Guarded(QStringLiteral("grdPending_MouseDown"), [this] { GridMouseDown(4); }));
}

void frmPending::wireButtons()
{
    connect(cmdTransfer, &QPushButton::clicked, this, core::Guarded(QStringLiteral("cmdTransfer_Click"), [this] { cmdTransfer_Click(); }));
    connect(cmdFennick, &QPushButton::clicked, this, core::Guarded(QStringLiteral("cmdFennick_Click"), [this] { cmdFennick_Click(); }));
    connect(cmdSave, &QPushButton::clicked, this, core::Guarded(QStringLiteral("cmdSave_Click"), [this] { cmdSave_Click(); }));
    connect(cmdCompare, &QPushButton::clicked, this, core::Guarded(QStringLiteral("cmdCompare_Click"), [this] { cmdCompare_Click(); }));
    connect(cmdAbsText, &QPushButton::clicked, this, core::Guarded(QStringLiteral("cmdAbsText_Click"), [this] { cmdAbsText_Click(); }));
    connect(cmdTextPending, &QPushButton::clicked, this,
            core::Guarded(QStringLiteral("cmdTextPending_Click"), [this] { cmdTextPending_Click(); }));
    connect(cmdClose1, &QPushButton::clicked, this, [this] { cmdClose1_Click(); });
}

frmPending::~frmPending()
{
    // Closing gave the locks back. A window deleted without closing lets them go here while the
    // connection is open; after the program's end closed it there is nothing left to give back.
    const auto& main = core::coreState().gconMain;
    if (m_session.holdsLocks() && main && main->isOpen())
        core::RunGuarded(m_prompter, QStringLiteral("Form_Unload"), [this] { releaseLocks(); });
    showHoldButton(false);
    ui::WindowRegistry::instance().remove(this);
}

void frmPending::closeEvent(QCloseEvent* event)
{
    core::RunGuarded(m_prompter, QStringLiteral("Form_Unload"), [this] { releaseLocks(); });
    showHoldButton(false);
    // Gone for the program at once, not when the deferred delete runs.
    ui::WindowRegistry::instance().remove(this);
    QWidget::closeEvent(event);
}

void frmPending::releaseLocks()
{
    // Told of this loss: the session lost then is still the one lost now (the server has not
    // answered since).
    const bool lossTold =
        m_lossTold && m_session.connectionLost() && m_lossToldSession == m_session.connectionSession();
    try {
        m_session.release();
    } catch (const AppError& e) {
        // Kept by the data services for the server's return; the user has heard of the loss.
        if (!(lossTold && db::isConnectionLost(e)))
            throw;
    }
}

int frmPending::loadProject(int projectId)
{
    m_projectId = projectId;
    const int n = LoadPendingAbstracts(*m_list, core::coreState().gconMain, projectId, core::coreState().gobjLayout.get(),
                                       m_prompter);
    for (int c = 0; c < m_list->columnCount(); ++c) {
        const int twips = m_list->columnWidth(c);
        lstPAbs->setColumnHidden(c, twips <= 0);
        if (twips > 0)
            lstPAbs->setColumnWidth(c, twips / 15);
    }
    chkExpand->setChecked(true);
    splitter->setSizes({int(width() * 0.32), int(width() * 0.68)});
    showHoldButton(n > 0);
    return n;
}

void frmPending::InitializeForm()
{
    ui::HourglassGuard hourglass;
    m_session.release();
    lstMatch->clear();
    lblMatchcount->setText(QStringLiteral("0 matches")); // the count of the emptied list
    outlinecase->clear();
    txtTumSeq->clear();
    fraPending->setTitle(QStringLiteral("Pending Abstract"));
    fraPending->setStyleSheet({});
    for (auto* o : optDispose) {
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
    for (auto* r : rbgrids) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    // Nothing of the abstract that left stays shown.
    clearCaseGrids();
    grdPending->grid().setRows(1);
    grdPending->grid().setCols(1);
    grdPending->grid().setBackColor(core::FieldGrid::kWhite);
}

void frmPending::clearCaseGrids()
{
    // The captions go back to their neutral colour and the grids forget what they showed and
    // which of them was selected.
    for (int n = 1; n <= 3; ++n) {
        GridNum[n]->grid().setRows(1);
        GridNum[n]->grid().setCols(1);
        GridNum[n]->grid().setBackColor(core::FieldGrid::kWhite);
        fraGrid[n]->setTitle(QStringLiteral("G%1").arg(n));
        fraGrid[n]->setStyleSheet({});
    }
    gridType = {};
    gridKey = {};
    gridMedRefId = {};
    selectedGrid = 0;
}

void frmPending::setDisposeEnabled(bool on)
{
    for (int i : {0, 1, 2, 4})
        optDispose[i]->setEnabled(on);
    Label2->setEnabled(on);
    txtTumSeq->setEnabled(on);
    cmdSave->setEnabled(on);
    cmdTransfer->setEnabled(on);
}

void frmPending::EnableManualDisposition(bool on)
{
    setDisposeEnabled(on);
}

void frmPending::PaintPending(int row, int status2)
{
    m_list->paintPending(row, status2);
    // The program's own write of the abstract worked (the window's, an engine run's, the review's):
    // the window shows it as stored now.
    if (row >= 0 && row == selectedRow())
        m_session.readShownState();
}

int frmPending::selectedRow() const
{
    return m_session.selectedPAbstract == 0 ? -1 : m_list->rowOf(m_session.selectedPAbstract);
}

void frmPending::removePendingRow(int row)
{
    if (row < 0 || row >= m_list->rowCount())
        return;
    m_list->removeRow(row);
    // The abstract worked has left: no other row stands highlighted as if it were taken.
    lstPAbs->selectionModel()->clear();
    // Nothing left to run the engine on or to compare.
    if (m_list->rowCount() == 0) {
        cmdFennick->setEnabled(false);
        cmdCompare->setEnabled(false);
    }
}

void frmPending::highlightWorkedRow()
{
    const int row = selectedRow();
    if (row < 0) {
        lstPAbs->selectionModel()->clear();
        return;
    }
    // On the row's first shown cell, in view: the keys move from there.
    int column = 0;
    while (column < m_list->columnCount() - 1 && lstPAbs->isColumnHidden(column))
        ++column;
    const QModelIndex cell = m_list->index(row, column);
    lstPAbs->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lstPAbs->scrollTo(cell);
}

void frmPending::removeSelectedRow()
{
    removePendingRow(selectedRow());
}

void frmPending::ShowNextPending(int row)
{
    if (row < 0 || row >= m_list->rowCount())
        return;
    for (const auto& [name, caption] :
         {std::pair{"frmLogGrid", "Consolidation Review"}, std::pair{"frmText", "Text Dialog"}})
        if (QPointer<QWidget> open = ui::WindowRegistry::instance().find(QString::fromLatin1(name))) {
            m_prompter.msgBox(
                QStringLiteral("Please close %1 before selecting another abstract.").arg(QString::fromLatin1(caption)),
                ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Quendle"));
            // The highlight goes back to the abstract still worked, and the open window has the focus:
            // the review's on its grid, where Enter presses none of its buttons.
            highlightWorkedRow();
            if (open) {
                open->raise();
                open->activateWindow();
                if (auto* review = qobject_cast<linkage::frmLogGrid*>(open.data()))
                    review->grdCompare()->setFocus(Qt::OtherFocusReason);
            }
            return;
        }
    const std::int64_t absRefId = m_list->absRefId(row);
    if (absRefId == m_session.selectedPAbstract)
        return;
    InitializeForm();
    // Nothing is loaded until the abstract is taken: no disposition or engine run is offered, as
    // after a disposition, also when another user filed or holds it.
    fraDisposeOptions->setEnabled(false);
    ui::HourglassGuard hourglass;
    int status2 = 0;
    switch (m_session.take(absRefId, row, status2, m_prompter)) {
    case PendingSession::Take::Same:
        return;
    case PendingSession::Take::NotPending:
    case PendingSession::Take::Missing:
        if (m_list->rowCount() > 1) {
            // Let go as after a disposition: no other row is left highlighted with nothing loaded.
            removePendingRow(row);
        } else {
            m_prompter.msgBox(QStringLiteral("All pending abstracts have been processed."), ui::Buttons::OK,
                              ui::Icon::Information, QStringLiteral("Quendle"));
            m_list->removeRow(row);
            if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
                sub->close();
            else
                close();
        }
        return;
    case PendingSession::Take::LockRefused:
        highlightWorkedRow(); // none: the row another user holds does not stand highlighted as taken
        return;
    case PendingSession::Take::Taken:
        break;
    }
    PaintPending(row, status2);
    // The holder as read now: the one a hold writes over.
    ShowHolder(m_list, row, m_session.heldFor);
    fraDisposeOptions->setEnabled(true);
    // A filed abstract (pending for its consolidation, edits or staging) is not disposed of by hand,
    // whether or not its case can be opened below.
    EnableManualDisposition(!m_session.shownFiled());

    auto& factory = core::RecordFactory();
    factory.setOpenMode(dataobjects::OpenMode::FetchCase);
    m_pendingAbstract = factory.GetAbstracts(absRefId, -1, -1);
    FillRecordGrid(grdPending->grid(), *m_pendingAbstract, *core::coreState().gobjLayout);
    fraPending->setVisible(true);
    fraPending->setTitle(abstractCaption(QStringLiteral("Abs#:"), *m_pendingAbstract, false));
    RunPatientMatch();

    m_pendingAbstract->SetDisplayValues(false);
    const std::int64_t ownPatient = text(m_pendingAbstract->Fields(QStringLiteral("PatientID"))).toLongLong();
    bool found = false;
    for (int i = 0; i < lstMatch->count(); ++i) {
        if (lstMatch->item(i)->text().left(8).toLongLong() != ownPatient)
            continue;
        found = true;
        lstMatch->setCurrentRow(i);
        lstMatch_Click(i);
        if (m_session.matchedCaseId == 0)
            return;
        cmdTransfer_Click();
        const QString seq = text(m_pendingAbstract->Fields(QStringLiteral("SeqNumCentr")));
        if (seq.toInt() > 0 && text(m_pendingAbstract->Fields(QStringLiteral("Status1"))).toInt() > 99)
            txtTumSeq->setText(seq);
        break;
    }
    if (status2 == 8) {
        if (!found && ownPatient > 0) {
            m_prompter.msgBox(QStringLiteral("This abstract has invalid PatientID assignment (PatientID = %1).\n"
                                             "Please use 'Case Restructure' dialog to detach it from this Patient.")
                                  .arg(ownPatient),
                              ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Quendle"));
        } else if (ownPatient == 0) {
            ReturnToPendingForPatient(*m_pendingAbstract);
            PaintPending(row, 0); // as it stored it: pending for a patient
            EnableManualDisposition();
            m_prompter.msgBox(QStringLiteral("This abstract is not attached to any Patient.\n"
                                             "Please reassign a Patient from the potential match list."),
                              ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Quendle"));
        } else {
            DisableManualDisposition();
            m_prompter.msgBox(QStringLiteral("Since this abstract is awaiting consolidation manual disposition options are "
                                             "not available. You can click on 'Fennick' button to complete consolidation "
                                             "after closing this message."),
                              ui::Buttons::OK, ui::Icon::None, QStringLiteral("Quendle"));
        }
    } else if (status2 == 9 || status2 == 10 || status2 == 11) {
        DisableManualDisposition();
    }
    if (chkExpand->isChecked())
        chkExpand->setChecked(false);
    lblMatchcount->setText(QStringLiteral("%1 match(es)").arg(lstMatch->count()));
}

void frmPending::RunPatientMatch()
{
    lstMatch->clear();
    if (m_session.selectedPAbstract == 0) {
        m_prompter.msgBox(QStringLiteral("Please select a pending abstract from selection list."), ui::Buttons::OK,
                          ui::Icon::Critical);
        return;
    }
    ui::HourglassGuard hourglass;
    m_pendingAbstract->SetDisplayValues(false);
    for (const auto& m : MatchCandidates(*m_pendingAbstract, m_settings)) {
        auto* item = new QListWidgetItem(MatchEntryText(m.PatientID, m.Score), lstMatch);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(m.PatientID));
    }
}

void frmPending::lstMatch_Click(int row)
{
    auto* item = lstMatch->item(row);
    if (!item)
        return;
    const std::int64_t patientId = item->data(Qt::UserRole).toLongLong();
    QString remarks;
    if (m_session.openCase(patientId, remarks, m_prompter) != PendingSession::Open::Opened)
        return;
    item->setText(MarkViewed(item->text()));
    LoadMatchedCase();
}

void frmPending::LoadMatchedCase()
{
    ui::HourglassGuard hourglass;
    const std::int64_t caseId = m_session.matchedCaseId;
    auto& factory = core::RecordFactory();
    factory.setOpenMode(dataobjects::OpenMode::FetchCase);
    const auto& layout = *core::coreState().gobjLayout;
    auto patient = factory.GetPatient(caseId);
    dataobjects::Criteria byNumber;
    byNumber.orderBy << QStringLiteral("SeqNumCentr");
    auto tumors = factory.GetTumors(-1, caseId, byNumber);
    dataobjects::Criteria filed;
    filed.conditions.push_back({QStringLiteral("Status1"), dataobjects::Criterion::Op::Greater, 99, {}});
    filed.orderBy << QStringLiteral("Status1") << QStringLiteral("Status2");
    auto abstracts = factory.GetAbstracts(-1, caseId, -1, filed);
    for (auto* r : std::initializer_list<dataobjects::RecordObject*>{patient.get(), tumors.get(), abstracts.get()})
        r->SetDisplayValues(false);

    outlinecase->clear();
    auto* root = new QTreeWidgetItem(outlinecase, {QStringLiteral("%1 - %2, %3")
                                                       .arg(caseId)
                                                       .arg(text(patient->Fields(QStringLiteral("LastName"))).trimmed(),
                                                            text(patient->Fields(QStringLiteral("FirstName"))).trimmed())});
    root->setData(0, kTagRole, 0);
    for (tumors->MoveFirst(); !tumors->IsEOF(); tumors->MoveNext()) {
        const QString seq = text(tumors->Fields(QStringLiteral("SeqNumCentr")));
        auto* t = new QTreeWidgetItem(root, {QStringLiteral("%1-PSite: %2, M:%3")
                                                 .arg(seq, text(tumors->Fields(QStringLiteral("PSite"))),
                                                      text(tumors->Fields(QStringLiteral("MedRefID"))))});
        t->setData(0, kTagRole, 1);
        t->setData(0, kKeyRole, text(tumors->Fields(QStringLiteral("MedRefID"))));
        for (abstracts->MoveFirst(); !abstracts->IsEOF(); abstracts->MoveNext()) {
            if (text(abstracts->Fields(QStringLiteral("SeqNumCentr"))) != seq)
                continue;
            const QString rep = text(abstracts->Fields(QStringLiteral("RepHosp"))).trimmed();
            auto* a = new QTreeWidgetItem(t, {text(abstracts->Fields(QStringLiteral("AbsRefID"))) +
                                              (rep.isEmpty() ? QString() : ",H" + QString::number(rep.toLongLong()))});
            a->setData(0, kTagRole, 2);
            a->setData(0, kKeyRole, text(abstracts->Fields(QStringLiteral("AbsRefID"))));
        }
    }
    outlinecase->expandAll();

    tumors->MoveFirst();
    abstracts->MoveFirst();
    for (auto* r : std::initializer_list<dataobjects::RecordObject*>{patient.get(), tumors.get(), abstracts.get()})
        r->SetDisplayValues(true);
    FillRecordGrid(GridNum[1]->grid(), *patient, layout);
    FillRecordGrid(GridNum[2]->grid(), *tumors, layout);
    FillRecordGrid(GridNum[3]->grid(), *abstracts, layout);
    fraGrid[1]->setTitle(QStringLiteral("G1-Patient Summary"));
    fraGrid[2]->setTitle(QStringLiteral("G2-Tumor Summary, TumSeq:") +
                         (tumors->IsEOF() ? QString() : text(tumors->Fields(QStringLiteral("SeqNumCentr"))).trimmed()));
    fraGrid[3]->setTitle(abstracts->IsEOF() ? QStringLiteral("G3") : abstractCaption(QStringLiteral("G3-Abs#: "), *abstracts, true));
    gridType = {QString(), QStringLiteral("P"), QStringLiteral("M"), QStringLiteral("A"), QStringLiteral("N")};
    gridKey = {QString(), QString::number(caseId),
               tumors->IsEOF() ? QString() : text(tumors->Fields(QStringLiteral("SeqNumCentr"))),
               abstracts->IsEOF() ? QString() : text(abstracts->Fields(QStringLiteral("AbsRefID")))};
    gridMedRefId = {0, 0, tumors->IsEOF() ? 0 : text(tumors->Fields(QStringLiteral("MedRefID"))).toLongLong(), 0};
    // No slot selected: no grid stands coloured as the selected one.
    selectedGrid = 0;
    for (int n = 1; n <= 4; ++n)
        (n == 4 ? grdPending : GridNum[n])->grid().setBackColor(core::FieldGrid::kWhite);
    colourCaptions();
}

void frmPending::colourCaptions()
{
    for (int n = 1; n <= 3; ++n) {
        const QString& kind = gridType[n];
        const char* colour = kind == u"P" ? "blue" : kind == u"M" ? "black" : kind == u"A" ? "red" : nullptr;
        if (colour)
            fraGrid[n]->setStyleSheet(QStringLiteral("QGroupBox { color: %1 }").arg(QString::fromLatin1(colour)));
    }
}

void frmPending::outlinecase_Click(QTreeWidgetItem* node)
{
    if (!node || outlinecase->topLevelItemCount() == 0)
        return;
    const int tag = node->data(0, kTagRole).toInt();
    if (tag == -1)
        return;
    const QString key = tag == 0 ? QString::number(m_session.assignedPatientId ? m_session.assignedPatientId
                                                                                 : m_session.matchedCaseId)
                      : tag == 1 ? node->text(0).trimmed().section('-', 0, 0)
                                 : node->data(0, kKeyRole).toString();
    const QString kind = tag == 0 ? QStringLiteral("P") : tag == 1 ? QStringLiteral("M") : QStringLiteral("A");
    const QString what = tag == 0 ? QStringLiteral("Patient Summary") : tag == 1 ? QStringLiteral("Tumor Summary")
                                                                                 : QStringLiteral("Hospital Abstract");
    for (int n = 1; n <= 3; ++n)
        if (gridType[n] == kind && (tag == 0 || gridKey[n] == key)) {
            m_prompter.msgBox(QStringLiteral("%1 is already displayed in Grid %2.").arg(what).arg(n), ui::Buttons::OK,
                              ui::Icon::Information, QStringLiteral("Pending System"));
            return;
        }
    int target = 0;
    for (int i = 0; i < 3; ++i)
        if (rbgrids[i]->isChecked())
            target = i + 1;
    if (target == 0) {
        m_prompter.msgBox(QStringLiteral("Please select a grid for display first."), ui::Buttons::OK, ui::Icon::Critical,
                          QStringLiteral("Pending System"));
        return;
    }
    loadIntoGrid(target, tag, tag == 1 ? node->data(0, kKeyRole).toString() : key);
    colourCaptions();
}

void frmPending::loadIntoGrid(int slot, int tag, const QString& key)
{
    auto& factory = core::RecordFactory();
    const auto& layout = *core::coreState().gobjLayout;
    const QString prefix = QStringLiteral("G%1").arg(slot);
    if (tag == 0) {
        auto p = factory.GetPatient(key.toLongLong());
        FillRecordGrid(GridNum[slot]->grid(), *p, layout);
        fraGrid[slot]->setTitle(prefix + QStringLiteral("-Patient Summary"));
        gridType[slot] = QStringLiteral("P");
        gridKey[slot] = key;
    } else if (tag == 1) {
        auto t = factory.GetTumors(key.toLongLong(), -1);
        if (t->IsEOF()) {
            m_prompter.msgBox(QStringLiteral("Sequence of tumor not found."), ui::Buttons::OK, ui::Icon::Information,
                              QStringLiteral("Pending System"));
            return;
        }
        FillRecordGrid(GridNum[slot]->grid(), *t, layout);
        t->SetDisplayValues(false);
        const QString seq = text(t->Fields(QStringLiteral("SeqNumCentr")));
        fraGrid[slot]->setTitle(prefix + QStringLiteral("-Tumor Summary, TumSeq:") + seq.trimmed());
        gridType[slot] = QStringLiteral("M");
        gridKey[slot] = seq;
        gridMedRefId[slot] = text(t->Fields(QStringLiteral("MedRefID"))).toLongLong();
    } else if (tag == 2) {
        auto a = factory.GetAbstracts(key.toLongLong(), -1, -1);
        if (a->IsEOF()) {
            m_prompter.msgBox(QStringLiteral("Hospital abstract not found."), ui::Buttons::OK, ui::Icon::Information,
                              QStringLiteral("Pending System"));
            return;
        }
        FillRecordGrid(GridNum[slot]->grid(), *a, layout);
        a->SetDisplayValues(false);
        fraGrid[slot]->setTitle(abstractCaption(prefix + QStringLiteral("-Abs#:"), *a, true));
        gridType[slot] = QStringLiteral("A");
        gridKey[slot] = key;
    }
}

void frmPending::GridMouseDown(int slot)
{
    core::FieldGridView* view = slot == 4 ? grdPending : GridNum[slot];
    if (view->grid().rows() < 2 || (slot != 4 && selectedGrid == slot))
        return;
    selectedGrid = slot;
    for (int n = 1; n <= 4; ++n) {
        core::FieldGridView* v = n == 4 ? grdPending : GridNum[n];
        v->grid().setBackColor(n == slot ? kSelectedGridColour : core::FieldGrid::kWhite);
    }
}

void frmPending::cmdAbsText_Click()
{
    if (m_session.selectedPAbstract < 1 || selectedGrid < 1 || selectedGrid > 3)
        return;
    const QString kind = gridType[selectedGrid];
    const QString key = gridKey[selectedGrid];
    PendingRemarks remarks(records::mainConnection());
    const QString title = fraGrid[selectedGrid]->title();
    if (kind == u"A") {
        showTextWindow(this, m_prompter, remarks.abstractRemarks(key.toLongLong()), title);
        return;
    }
    if (kind != u"P" && kind != u"M")
        return;
    // The notes go to the record the slot shows: its own patient, or the case's tumour by its
    // MedRefID, while it still has the number shown.
    const bool patient = kind == u"P";
    const NotesOf of{patient, patient ? key.toLongLong() : qlonglong(m_session.matchedCaseId),
                     patient ? QString() : key, patient ? 0 : qlonglong(gridMedRefId[selectedGrid])};
    QString shown;
    try {
        shown = m_notes.open(of);
    } catch (const records::RecordUnavailable& e) {
        refuseNotes(e, {});
        return;
    }
    QString patientNotes = patient ? shown : QString();
    QString tumorNotes = patient ? QString() : shown;
    case_editor::NotesWindowModel model(case_editor::TextMode::Pending, kind, &patientNotes, &tumorNotes, title);
    // Held guarded across the Notes window, which runs events of its own.
    const QPointer<frmPending> self(this);
    case_editor::RunNotesWindow(model, m_prompter, this);
    if (!self)
        return;
    if (!model.textSaved()) {
        m_notes.closedUnsaved(of);
        return;
    }
    // What was typed stays kept when the write is refused: the next opening of these notes shows it.
    const QString notSaved =
        QStringLiteral("The notes were not saved; they are shown again when these notes are next opened.\n");
    try {
        if (const auto onFile = m_notes.save(of, patient ? patientNotes : tumorNotes))
            m_prompter.msgBox(
                QStringLiteral("Another user saved these notes after they were opened. Your notes were not "
                               "saved; they are shown again when these notes are next opened, and saved "
                               "then they replace the notes on file now:\n\n") +
                    (onFile->isEmpty() ? QStringLiteral("(none)") : *onFile),
                ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
    } catch (const records::RecordUnavailable& e) {
        refuseNotes(e, notSaved);
    } catch (const AppError& e) {
        if (!db::isConnectionLost(e) && !db::isDatabaseBusy(e))
            throw;
        m_prompter.msgBox(notSaved + e.description(), ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
        if (db::isConnectionLost(e)) {
            m_lossTold = true;
            m_lossToldSession = m_session.connectionSession();
        }
    }
}

void frmPending::refuseNotes(const records::RecordUnavailable& refusal, const QString& lead)
{
    if (refusal.record() != records::RecordUnavailable::Record::Tumor ||
        refusal.why() != records::RecordUnavailable::Why::Changed) {
        records::ShowUnavailable(refusal, m_prompter, lead);
        return;
    }
    // Another user renumbered the case's tumours: the case is shown again as it stands, so that no
    // tumour is read under a number it no longer has.
    m_prompter.msgBox(lead + refusal.description() + QStringLiteral("\nThe case is shown again as it is stored now."),
                      ui::Buttons::OK, ui::Icon::Critical, refusal.title());
    LoadMatchedCase();
}

void frmPending::cmdTextPending_Click()
{
    if (m_session.selectedPAbstract <= 0 || selectedGrid != 4)
        return;
    const QString remarks =
        PendingRemarks(records::mainConnection()).abstractRemarks(qlonglong(m_session.selectedPAbstract));
    showTextWindow(this, m_prompter, remarks, fraPending->title());
}

void frmPending::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_firstActivation)
        return;
    m_firstActivation = false;
    QTimer::singleShot(0, this, [this] {
        core::RunGuarded(m_prompter, QStringLiteral("Form_Activate"), [this] { firstActivation(); });
    });
}

void frmPending::becameActive()
{
    // The window worked now is this one: Suspend Abstract is offered, the case editor's edits
    // buttons are not.
    showHoldButton(true);
    hideEditsButtons();
}

void frmPending::firstActivation()
{
    showHoldButton(true);
    // Held guarded across the question, which runs events of its own.
    const QPointer<QWidget> other = ui::WindowRegistry::instance().find(QStringLiteral("frmSPSICU"));
    if (!other)
        return;
    if (m_prompter.msgBox(QStringLiteral("Non-analytic Abstract Update operations must be closed before you could use the "
                                         "Pending System.\n\nClose Non-analytic Abstract Update operations now?"),
                          ui::Buttons::YesNo, ui::Icon::Question, QStringLiteral("Pending System")) == ui::Answer::Yes) {
        if (other)
            other->close();
        return;
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void frmPending::cmdTransfer_Click()
{
    if (!m_session.assign(m_prompter))
        return;
    const std::int64_t id = m_session.assignedPatientId;
    fraPending->setTitle(QStringLiteral("Case ID Transfered: %1").arg(id));
    fraPending->setStyleSheet(QStringLiteral("QGroupBox { color: rgb(255, 0, 0) }"));
    auto& g = grdPending->grid();
    const int field = core::coreState().gobjLayout->IndexOfField(QStringLiteral("PatientID"));
    for (int r = 1; r < g.rows(); ++r)
        if (g.text(r, core::FieldGridColumn::Index).toInt() == field) {
            g.setText(r, 1, QString::number(id));
            break;
        }
}

void frmPending::cmdFennick_Click()
{
    if (!m_settings.gblnManualLinkInPending) {
        m_prompter.msgBox(QStringLiteral("Fennick has not been enabled in the Pending window. "), ui::Buttons::OK,
                          ui::Icon::Information, QStringLiteral("Quendle"));
        return;
    }
    if (m_session.assignedPatientId == 0) {
        m_prompter.msgBox(QStringLiteral("You must assign a PatientID before Fennick can run."), ui::Buttons::OK,
                          ui::Icon::Information, QStringLiteral("Quendle"));
        return;
    }
    // The run writes the abstract and the assigned case: both held for it, the abstract still
    // pending and as the window shows it (after an earlier run it is shown without the window's
    // lock: another user may have filed it since).
    records::WriteHold hold;
    try {
        hold.abstractAsRead(m_session.selectedPAbstract, m_session.shown);
        hold.caseOf(m_session.assignedPatientId);
    } catch (const records::RecordUnavailable& e) {
        records::ShowUnavailable(e, m_prompter);
        letGo(e);
        return;
    }
    if (!runInteractiveLinkage({m_session.selectedPAbstract, m_session.assignedPatientId, 0, {}, {}, &hold, {}}))
        return;
    followUpLinkage();
}

void frmPending::letGo(const records::RecordUnavailable& refusal)
{
    if (refusal.record() != records::RecordUnavailable::Record::Abstract)
        return; // the abstract stays taken: another case can be assigned
    // Another user disposed of the abstract (its row goes) or holds it (the window is cleared).
    if (refusal.abstractLeft())
        removeSelectedRow();
    InitializeForm();
    fraDisposeOptions->setEnabled(false);
    highlightWorkedRow(); // none: no row stands highlighted with nothing loaded
}

void frmPending::followUpLinkage()
{
    if (m_session.selectedPAbstract <= 0)
        return;
    int status2 = 0;
    if (AbstractPendingState(records::mainConnection(), m_session.selectedPAbstract, &status2) == 1) {
        PaintPending(m_list->rowOf(m_session.selectedPAbstract), status2);
        if (status2 == 8 || m_session.shownFiled())
            DisableManualDisposition();
        // Shown still, without the window's lock.
        m_session.releaseAbstractLock();
        // The run may have deleted a tumour of the case shown, or the case.
        showMatchedCaseAsStored();
    } else {
        removeSelectedRow();
        InitializeForm();
    }
}

void frmPending::showMatchedCaseAsStored()
{
    if (m_session.matchedCaseId == 0)
        return;
    core::TickActivity();
    if (records::mainConnection().count(QStringLiteral("SELECT PatientID FROM PATIENTS WHERE PatientID = ?"),
                                        {QVariant::fromValue<qlonglong>(m_session.matchedCaseId)}) > 0) {
        LoadMatchedCase();
        return;
    }
    m_session.forgetCase();
    outlinecase->clear();
    clearCaseGrids();
}

void frmPending::cmdSave_Click()
{
    int option = -1;
    for (int i = 0; i < 5 && option < 0; ++i)
        if (optDispose[i]->isChecked())
            option = i;
    if (option < 0)
        return;
    DisposeInput in;
    in.option = option;
    in.absRefId = m_session.selectedPAbstract;
    in.seqText = txtTumSeq->text();
    in.assignedPatientId = m_session.assignedPatientId;
    for (int i = 0; i < lstMatch->count(); ++i)
        in.matchEntries << lstMatch->item(i)->text();
    in.pendingGrid = &grdPending->grid();
    if (m_session.selectedPAbstract != 0)
        in.abstractAsShown = m_session.shown;
    in.leftPending = [this] {
        removeSelectedRow();
        InitializeForm();
    };
    const auto out = DisposeAbstract(in, m_prompter);
    if (out.connectionLost) {
        m_lossTold = true;
        m_lossToldSession = m_session.connectionSession();
    }
    if (out.consolidationRun)
        followUpLinkage();
    // Its consolidation may leave the abstract listed, worked or let go: the row shows the holder
    // the filing stored (a hold writes over that, this window's own write).
    if (out.disposed)
        showHolderOnFile(in.absRefId);
    if (out.abstractInUse) {
        InitializeForm();
        highlightWorkedRow();
    }
    if (out.alreadyFiled)
        DisableManualDisposition();
    if (out.disposed || out.noLongerPending || out.abstractInUse)
        fraDisposeOptions->setEnabled(false);
    // "Update the current case now?" answered Yes: the case editor opens on it (this window's
    // locks went when the abstract left the list).
    if (out.openCaseId != 0)
        case_editor::OpenUpdateCase(out.openCaseId);
}

void frmPending::cmdCompare_Click()
{
    if (m_session.matchedCaseId == 0) {
        m_prompter.msgBox(QStringLiteral("Comparison inapplicable."), ui::Buttons::OK, ui::Icon::Critical,
                          QStringLiteral("Compare"));
        return;
    }
    int n = 0;
    for (int i = 0; i < 3; ++i)
        if (rbgrids[i]->isChecked())
            n = i + 1;
    if (n == 0) {
        m_prompter.msgBox(QStringLiteral("Please select a grid from case outline for comparison first."), ui::Buttons::OK,
                          ui::Icon::Critical, QStringLiteral("ZUR Compare"));
        return;
    }
    // One comparison window: while it is open it keeps its first comparison.
    if (auto* open = findChild<case_editor::frmCompare*>(QString(), Qt::FindDirectChildrenOnly)) {
        open->show();
        open->raise();
        return;
    }
    core::gridState().giActiveCaseForm = 2;
    case_editor::CompareRequest request{case_editor::CompareOpener::Pending,
                                        {&grdPending->grid(), 0, fraPending->title()},
                                        {&GridNum[n]->grid(), n, fraGrid[n]->title()},
                                        m_session.matchedCaseId};
    auto* window = new case_editor::frmCompare(request, m_prompter, case_editor::frmCompare::programPrinter(), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->onFindField = [this](const QString& item) {
        // The case grid chosen now, then the pending abstract's grid, which ends selected.
        int m = 0;
        for (int i = 0; i < 3; ++i)
            if (rbgrids[i]->isChecked())
                m = i + 1;
        core::gridState().giActiveCaseForm = 2;
        if (m > 0 && core::FindInGrids(GridNum[m]->grid(), item))
            GridMouseDown(m);
        if (core::FindInGrids(grdPending->grid(), item))
            GridMouseDown(4);
    };
    window->show();
}

void frmPending::cmdClose1_Click()
{
    SavePListColumnWidths(records::mainConnection(), *m_list);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void frmPending::showHolderOnFile(std::int64_t absRefId)
{
    const int row = m_list->rowOf(absRefId);
    if (row < 0)
        return;
    const QString onFile = HolderOnFile(records::mainConnection(), absRefId);
    ShowHolder(m_list, row, onFile);
    if (m_session.selectedPAbstract == absRefId)
        m_session.heldFor = onFile;
}

void frmPending::holdAbstract()
{
    const auto refused = [this](const records::RecordUnavailable& e) {
        records::ShowUnavailable(e, m_prompter);
        letGo(e);
    };
    const auto noAbstract = [this] {
        m_prompter.msgBox(QStringLiteral("Please select a pending abstract from selection list."), ui::Buttons::OK,
                          ui::Icon::Information, QStringLiteral("Quendle"));
    };
    // No abstract worked (none taken, or let go after a filing or a run): nothing to hold.
    if (m_session.selectedPAbstract == 0) {
        noAbstract();
        return;
    }
    // An abstract another user holds or has disposed of is refused before a user is chosen in vain.
    try {
        records::WriteHold hold;
        hold.pendingAbstract(m_session.selectedPAbstract);
    } catch (const records::RecordUnavailable& e) {
        refused(e);
        return;
    }
    // A question of this window's: the window stays while it waits for its answer.
    frmHoldAbstract dialog(records::mainConnection(), this);
    const bool confirmed = ui::execQuestion(dialog) == QDialog::Accepted;
    const std::int64_t absRefId = m_session.selectedPAbstract;
    const QString userId = dialog.heldFor();
    if (!confirmed)
        return;
    // Ok never passes in silence: without an abstract or a user nothing is written, and that is said.
    if (absRefId == 0) {
        noAbstract();
        return;
    }
    if (userId.isEmpty()) {
        m_prompter.msgBox(QStringLiteral("No user was chosen. Abstract ID %1 was not held.").arg(absRefId),
                          ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Quendle"));
        return;
    }
    // Written only over the holder shown, while the window holds the abstract (again, when an
    // administrator or the engine run let it go) and it is still pending.
    std::optional<QString> onFile;
    try {
        onFile = HoldAbstract(absRefId, userId, m_session.heldFor, m_list, m_list->rowOf(absRefId));
    } catch (const records::RecordUnavailable& e) {
        refused(e);
        return;
    }
    // The clerk has the holder on file in front of them now: a hold chosen again writes over it.
    m_session.heldFor = onFile.value_or(userId);
    if (onFile)
        m_prompter.msgBox(HolderChangedText(absRefId, *onFile, userId), ui::Buttons::OK, ui::Icon::Critical,
                          QStringLiteral("Quendle"));
}

// ---- Commands ----

namespace {

QPointer<frmPending>& openWindow()
{
    static QPointer<frmPending> w;
    return w;
}

} // namespace

void ShowPendingAbstracts(ui::Prompter& prompter)
{
    if (auto* w = openWindow().data()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            sub->showMaximized();
        else
            w->showMaximized();
        return;
    }
    // The window, registered from its making, is closed with the others should the program end
    // while the project is chosen: held guarded across the choice.
    const QPointer<frmPending> window = new frmPending(prompter);
    window->setAttribute(Qt::WA_DeleteOnClose);
    openWindow() = window;
    frmPendingProjects chooser(
        records::mainConnection(), [window](int projectId) { return window ? window->loadProject(projectId) : 0; },
        mainWindow());
    const bool chosen = ui::execQuestion(chooser) == QDialog::Accepted;
    if (!window)
        return;
    if (!chosen || window->listModel()->rowCount() == 0) {
        delete window;
        return;
    }
    auto* main = mainWindow();
    if (main && main->mdiArea) {
        QMdiSubWindow* frame = core::AddMdiChild(main->mdiArea, window);
        core::OnBecomingActive(frame, window, [w = window.data()] { w->becameActive(); });
        frame->showMaximized();
    } else {
        window->show();
    }
}

namespace {

frmPending* shownPendingWindow()
{
    return qobject_cast<frmPending*>(ui::WindowRegistry::instance().find(QStringLiteral("frmPending")));
}

} // namespace

void installPendingWindows()
{
    // The engine run and the consolidation review, which outlives the run, reach the list and
    // the disposition of the pending window open at the time.
    auto& link = linkage::pendingWindowLink();
    link.SelectedIndex = [] {
        auto* w = shownPendingWindow();
        return w ? w->selectedRow() : -1;
    };
    link.AbsRefIdAt = [](int row) -> std::int64_t {
        auto* w = shownPendingWindow();
        return w && row >= 0 && row < w->listModel()->rowCount() ? w->listModel()->absRefId(row) : 0;
    };
    link.RowOf = [](std::int64_t absRefId) {
        auto* w = shownPendingWindow();
        return w ? w->listModel()->rowOf(absRefId) : -1;
    };
    link.WorkedAbstract = []() -> std::int64_t {
        auto* w = shownPendingWindow();
        return w ? w->session().selectedPAbstract : 0;
    };
    link.PaintPending = [](int row, int status2) {
        if (auto* w = shownPendingWindow())
            w->PaintPending(row, status2);
    };
    link.RemovePending = [](int row) {
        if (auto* w = shownPendingWindow())
            w->removePendingRow(row);
    };
    link.DisableManualDisposition = [] {
        if (auto* w = shownPendingWindow())
            w->DisableManualDisposition();
    };
    link.InitializeForm = [](int) {
        if (auto* w = shownPendingWindow()) {
            w->InitializeForm();
            w->highlightWorkedRow(); // none: no row stands highlighted with nothing loaded
        }
    };
    // The duplicate and the edit-errors questions, over the window the user works in (the
    // pending window or the review). The edit-errors question centres its text.
    link.AddUpdateVoid = [](const QString& message, const QString& firstButton) {
        return AskAddUpdateVoid(message, firstButton, firstButton == QLatin1String("Cancel"),
                                QApplication::activeWindow());
    };
    core::MainCommands::setHandler(QStringLiteral("cmdPend"), [] { ShowPendingAbstracts(ui::prompter()); });
    core::MainCommands::setHandler(QStringLiteral("cmdHoldAbstract"), [] {
        if (auto* w = openWindow().data())
            w->holdAbstract();
    });
}

} // namespace quendle::pending
