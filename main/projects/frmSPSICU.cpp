/*
 * Builds the non-analytical abstract update window over a NonAnalyticUpdate. The window shows
 * projects, abstracts, a case outline, the abstract's field grid, a box for a field's new value
 * and the patient-match controls. The constructor builds the widget groups, creates m_logic on the
 * grid inside grdAbs, wires the events and offers the window to a pick-list hook if one is set.
 * Each event goes through act: pull copies the ignore-priority box and the typed value into
 * m_logic, the action runs, and push redraws every widget from m_logic. The first show calls
 * activate, and any close asks m_logic->close first.
 */
#include "main/projects/frmSPSICU.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/fieldgrid/FieldGridView.h"
#include "main/projects/Mirrored.h"
#include "main/shell/MdiChild.h"
#include "platform/error/AppError.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/ListClick.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quendle::projects {

namespace {
// Rebuilds a list with each itemData in Qt::UserRole and makes row selected current, where -1
// means no row.
void fillLines(QListWidget* list, const std::vector<ProjectLine>& lines, int selected)
{
    list->clear();
    for (const auto& l : lines)
        (new QListWidgetItem(l.text, list))->setData(Qt::UserRole, qint64(l.itemData));
    list->setCurrentRow(selected);
}

// The outline's lines as a tree: each line hangs under the last line with a smaller indent.
void fillOutline(QTreeWidget* tree, const std::vector<OutlineEntry>& lines)
{
    // parents is a stack of open lines and their indents, and each new line pops every entry whose
    // indent is not smaller than its own. For indents 0, 1, 2, 1 the lines A, B, C, D put A at the
    // top, B under A, C under B and D under A, since C and B are popped before D.
    tree->clear();
    std::vector<std::pair<int, QTreeWidgetItem*>> parents;
    for (const auto& line : lines) {
        while (!parents.empty() && parents.back().first >= line.indent)
            parents.pop_back();
        auto* item = parents.empty() ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(parents.back().second);
        item->setText(0, line.text);
        parents.emplace_back(line.indent, item);
    }
    tree->expandAll();
}

// A single hook held in a function-local static, shared by every window and replaced by
// setPickListHook.
PickListHook& pickListHook()
{
    static PickListHook hook;
    return hook;
}

QIcon envelope()
{
    // A 24 by 16 envelope drawn in code, a white rectangle with two lines meeting below its top
    // edge as the flap; the size matches the icon size set on cmdLetter.
    QPixmap pixmap(24, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::darkGray, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1, 1, 22, 14));
    p.drawLine(QPointF(1, 1), QPointF(12, 9));
    p.drawLine(QPointF(23, 1), QPointF(12, 9));
    return QIcon(pixmap);
}
} // namespace

frmSPSICU::frmSPSICU(dataobjects::NAACCRInfo& layout, QWidget* parent) : QWidget(parent)
{
    setObjectName("frmSPSICU");
    setWindowTitle("Interactive Non-analytical Abstract Update System");
    // The window deletes itself when closed, which is why act checks through a QPointer that it
    // still exists after an action.
    setAttribute(Qt::WA_DeleteOnClose);
    buildProjectAndAbstractLists();
    // This call creates m_logic, so it must run before wireControls and bindPickList, whose
    // handlers use m_logic.
    QWidget* values = buildGridAndValueBox(layout);
    buildMatchControls();
    arrange(values);
    wireControls();
    bindPickList(layout);

    // Opening runs through act, so the first push fills the lists; activate waits for the first
    // show.
    act("Form_Load", [this] { m_logic->open(); });
}

QFont frmSPSICU::boldFont() const
{
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

// The projects, their abstracts and the outline of the chosen abstract's case.
void frmSPSICU::buildProjectAndAbstractLists()
{
    const QString blue = "color: #000080;";
    SSFrame1 = new QGroupBox("Select the Project", this);
    lstProjects = new QListWidget(SSFrame1);
    lstProjects->setFont(boldFont());
    lstProjects->setStyleSheet(blue);
    chkIgnore = new QCheckBox("Ignore Priority", SSFrame1);
    auto* projectBox = new QVBoxLayout(SSFrame1);
    projectBox->addWidget(lstProjects);
    projectBox->addWidget(chkIgnore);

    fraAbsList = new QGroupBox("Select the Abstract", this);
    lstAbstracts = new QListWidget(fraAbsList);
    lstAbstracts->setStyleSheet(blue);
    core::SetListTabStops(lstAbstracts, {76});
    outlineCase = new QTreeWidget(this);
    outlineCase->setHeaderHidden(true);
    outlineCase->setSelectionMode(QAbstractItemView::NoSelection);
    (new QVBoxLayout(fraAbsList))->addWidget(lstAbstracts);
}

// The chosen abstract's grid and the box where a field's new value is typed or picked.
QWidget* frmSPSICU::buildGridAndValueBox(dataobjects::NAACCRInfo& layout)
{
    fraGrid = new QGroupBox(" Selected Non-analytical Abstract", this);
    grdAbs = new core::FieldGridView("grdAbs", fraGrid);
    (new QVBoxLayout(fraGrid))->addWidget(grdAbs);
    // m_logic is created here because it needs the grid that grdAbs has just built.
    m_logic = std::make_unique<NonAnalyticUpdate>(layout, &grdAbs->grid());

    pnlFldUpdate = new QLabel("FIELD UPDATE SELECTIONS", this);
    pnlFldUpdate->setFrameShape(QFrame::Panel);
    pnlFldUpdate->setAlignment(Qt::AlignCenter);
    pnlFldUpdate->setFont(boldFont());
    auto* values = new QGroupBox(this);
    txtItem = new QLineEdit(values);
    lstItems = new QListWidget(values);
    core::SetListTabStops(lstItems, {30});
    cmdFldOk = new QPushButton("Display Curent Value on Grid", values);
    cmdFldCancel = new QPushButton("&Cancel", values);
    auto* valueBox = new QGridLayout(values);
    valueBox->addWidget(new QLabel("Current Value:", values), 0, 0);
    valueBox->addWidget(txtItem, 0, 1);
    valueBox->addWidget(cmdFldOk, 1, 0);
    valueBox->addWidget(cmdFldCancel, 1, 1);
    valueBox->addWidget(new QLabel("Select New Value:", values), 2, 0, 1, 2);
    valueBox->addWidget(lstItems, 3, 0, 1, 2);
    return values;
}

// The patient match, its candidates and the window's buttons.
void frmSPSICU::buildMatchControls()
{
    cmdMatch = new QPushButton("Run &Match", this);
    // The names table has three entries, so kMatchButtons must not exceed three.
    const char* matchTypes[] = {"Soundex", "SSN", "AccNum"};
    for (int i = 0; i < NonAnalyticUpdate::kMatchButtons; ++i) {
        rbMatchType[i] = new QToolButton(this);
        rbMatchType[i]->setText(matchTypes[i]);
        rbMatchType[i]->setCheckable(true);
    }
    lblCaseID = new QLabel(this);
    Label4 = new QLabel("Score  ", this);
    Label4->setAlignment(Qt::AlignRight);
    lstMatch = new QListWidget(this);
    core::SetListTabStops(lstMatch, {72});
    cmdTransfer = new QPushButton("Trans&fer to Pending Sys.", this);
    cmdText = new QPushButton("&Text", this);
    cmdLetter = new QToolButton(this);
    cmdLetter->setIcon(envelope());
    cmdLetter->setIconSize(QSize(24, 16));
    cmdLetter->setToolTip("Letter");
    cmdSave = new QPushButton("&Save", this);
    cmdHelp = new QToolButton(this);
    cmdHelp->setText("?");
    cmdClosed = new QPushButton("&Close", this);
}

void frmSPSICU::arrange(QWidget* values)
{
    auto* left = new QVBoxLayout;
    left->addWidget(SSFrame1, 1);
    left->addWidget(fraAbsList, 2);
    left->addWidget(outlineCase, 1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(fraGrid, 3);
    middle->addWidget(pnlFldUpdate);
    middle->addWidget(values, 2);
    auto* matchRow = new QHBoxLayout;
    for (QToolButton* b : rbMatchType)
        matchRow->addWidget(b);
    auto* matchHeader = new QHBoxLayout;
    matchHeader->addWidget(lblCaseID);
    matchHeader->addWidget(Label4);
    auto* right = new QVBoxLayout;
    right->addWidget(cmdMatch);
    right->addLayout(matchRow);
    right->addLayout(matchHeader);
    right->addWidget(lstMatch, 1);
    for (QWidget* b : std::initializer_list<QWidget*>{cmdTransfer, cmdText, cmdLetter})
        right->addWidget(b);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(middle, 2);
    top->addLayout(right);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdSave);
    bottom->addWidget(cmdHelp);
    bottom->addWidget(cmdClosed);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(bottom);
}

void frmSPSICU::wireControls()
{
    ui::onListClick(lstProjects, [this] {
        act("lstProjects_Click", [this] { m_logic->chooseProject(lstProjects->currentRow()); });
    });
    ui::onListClick(lstAbstracts, [this] {
        act("lstAbstracts_Click", [this] { m_logic->chooseAbstract(lstAbstracts->currentRow()); });
    });
    connect(grdAbs, &core::FieldGridView::MouseDown, this,
            [this] { act("grdAbs_MouseDown", [this] { m_logic->chooseRow(grdAbs->grid().row()); }); });
    // Typed values are upper-cased while the cursor stays where the user typed; push's setText
    // raises no textEdited, so it is not upper-cased again.
    connect(txtItem, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = txtItem->cursorPosition();
        txtItem->setText(t.toUpper());
        txtItem->setCursorPosition(pos);
    });
    // Pressing Return in the value box and clicking cmdFldOk share one commit, which passes
    // m_logic's grid to the entry.
    auto commit = [this] { act("cmdFldOk_Click", [this] { m_logic->entry.commit(m_logic->grdAbs); }); };
    connect(txtItem, &QLineEdit::returnPressed, this, commit);
    connect(cmdFldOk, &QPushButton::clicked, this, commit);
    connect(cmdFldCancel, &QPushButton::clicked, this,
            [this] { act("cmdFldCancel_Click", [this] { m_logic->entry.cancel(); }); });
    ui::onListClick(lstItems, [this] {
        if (lstItems->hasFocus())
            act("lstItems_Click", [this] { m_logic->entry.pickLine(lstItems->currentRow()); });
    });
    connect(lstItems, &QListWidget::itemDoubleClicked, this, [this] {
        // A double-click picks the line and commits it inside a single act, so one pull and one
        // push surround both steps.
        act("lstItems_DblClick", [this] {
            m_logic->entry.pickLine(lstItems->currentRow());
            m_logic->entry.commit(m_logic->grdAbs);
        });
    });
    for (int i = 0; i < NonAnalyticUpdate::kMatchButtons; ++i)
        connect(rbMatchType[i], &QToolButton::toggled, this,
                [this, i](bool down) { act("rbMatchType_Click", [this, i, down] { m_logic->toggleMatch(i, down); }); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { act("cmdSave_Click", [this] { m_logic->save(); }); });
    connect(cmdText, &QPushButton::clicked, this, [this] { act("cmdText_Click", [this] { m_logic->text(); }); });
    connect(cmdTransfer, &QPushButton::clicked, this,
            [this] { act("cmdTransfer_Click", [this] { m_logic->transfer(); }); });
    connect(cmdHelp, &QToolButton::clicked, this, core::Guarded("cmdHelp_Click", [] { ui::HelpService::open(5014); }));
    connect(cmdClosed, &QPushButton::clicked, this, core::Guarded("cmdClosed_Click", [this] { close(); }));
}

void frmSPSICU::bindPickList(const dataobjects::NAACCRInfo& layout)
{
    // A hook set after this window was built is never offered it. The binding lets the hook read
    // the current field, set a value through act, and confirm as a click on cmdFldOk would.
    if (pickListHook()) {
        PickListBinding binding;
        binding.window = this;
        binding.valueBox = txtItem;
        binding.layout = &layout;
        binding.field = [this] { return m_logic->entry.field; };
        binding.setCode = [this](const QString& code) {
            // The code is set after pull has read the box, so it replaces the typed text, and push
            // then shows it.
            act("txtItem_Change", [this, code] { m_logic->entry.txtItem = code; });
        };
        binding.confirm = [this] { cmdFldOk->click(); };
        pickListHook()(binding);
    }
}

// Later calls replace the hook; windows built earlier are not offered it again.
void setPickListHook(PickListHook hook)
{
    pickListHook() = std::move(hook);
}

frmSPSICU::~frmSPSICU() = default;

void frmSPSICU::act(const QString& place, const std::function<void()>& action)
{
    // An action may wait on a window of its own: the state is shown only on a window still there.
    const QPointer<frmSPSICU> self(this);
    const auto read = [this] { pull(); };
    const auto show = [this, self] {
        if (self)
            push();
    };
    RunMirrored(m_pushing, place, read, action, show);
}

void frmSPSICU::pull()
{
    // Only the ignore-priority box and the typed value are read back; the lists and the grid reach
    // m_logic through their own actions.
    m_logic->ignorePriority = chkIgnore->isChecked();
    m_logic->entry.txtItem = txtItem->text();
}

void frmSPSICU::push()
{
    m_pushing = true;
    // A switch its refused save kept from happening leaves the list on the project still shown.
    if (lstProjects->count() != int(m_logic->projects.size()))
        fillLines(lstProjects, m_logic->projects, m_logic->selectedProject);
    else
        lstProjects->setCurrentRow(m_logic->selectedProject);
    fillLines(lstAbstracts, m_logic->abstracts, m_logic->selectedAbstract);
    fraAbsList->setEnabled(m_logic->absListEnabled);
    fraGrid->setTitle(" Selected Non-analytical Abstract   " + m_logic->fraGridCaption);
    pnlFldUpdate->setText(m_logic->entry.pnlFldUpdate.isEmpty() ? QStringLiteral("FIELD UPDATE SELECTIONS")
                                                                : m_logic->entry.pnlFldUpdate);
    // A length of 0 or less from m_logic is shown as 32767, QLineEdit's default, which leaves the
    // box unlimited.
    txtItem->setMaxLength(m_logic->entry.txtItemMaxLength > 0 ? m_logic->entry.txtItemMaxLength : 32767);
    txtItem->setText(m_logic->entry.txtItem);
    txtItem->setEnabled(m_logic->entry.txtItemEnabled);
    lstItems->clear();
    lstItems->addItems(m_logic->entry.lstItems);
    fillOutline(outlineCase, m_logic->outline);
    for (int i = 0; i < NonAnalyticUpdate::kMatchButtons; ++i) {
        // setChecked emits toggled when the state changes, so the match handlers fire during push
        // while m_pushing is true.
        rbMatchType[i]->setChecked(m_logic->matchDown[std::size_t(i)]);
        rbMatchType[i]->setEnabled(m_logic->matchEnabled);
    }
    lblCaseID->setText(m_logic->lblCaseID);
    lstMatch->clear();
    lstMatch->addItems(m_logic->lstMatch);
    m_pushing = false;
}

void frmSPSICU::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_activated)
        return;
    m_activated = true;
    // stay starts true, so the window stays open unless activate returns false; later shows skip
    // this block because of m_activated.
    bool stay = true;
    core::RunGuarded("Form_Activate", [&] { stay = m_logic->activate(); });
    if (!stay)
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void frmSPSICU::closeEvent(QCloseEvent* event)
{
    // The title bar asks about unsaved changes as the Close button does.
    bool mayClose = true;
    core::RunGuarded("Form_Unload", [&] {
        // pull comes first so that m_logic->close sees a value that was typed but not yet
        // committed.
        pull();
        mayClose = m_logic->close();
    });
    // A refused close keeps the window open, and push shows whatever state m_logic->close left.
    if (!mayClose) {
        event->ignore();
        push();
        return;
    }
    QWidget::closeEvent(event);
}

void ShowNonAnalyticUpdate()
{
    auto& layout = core::coreState().gobjLayout;
    if (!layout)
        throw AppError(errnum::ObjectNotSet, "frmSPSICU", "The record layout is not loaded.");
    auto& registry = ui::WindowRegistry::instance();
    // A window already registered under this name is brought forward instead of building a second
    // one.
    if (auto* open = registry.find("frmSPSICU")) {
        open->activateWindow();
        return;
    }
    // Built on the heap without a parent, and freed by WA_DeleteOnClose when it closes.
    auto* w = new frmSPSICU(*layout);
    registry.add(w, "frmSPSICU");
    // The first main window with an MDI area takes the window as a maximized child; with none
    // found it opens as a maximized top-level window.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(top))
            if (auto* area = main->findChild<QMdiArea*>()) {
                core::AddMdiChild(area, w)->showMaximized();
                return;
            }
    w->showMaximized();
}

} // namespace quendle::projects
