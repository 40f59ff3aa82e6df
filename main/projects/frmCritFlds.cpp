/*
 * Builds the Critical Fields Selection dialog as a view over a CriticalFieldSelection, which holds
 * the field lists, the chosen project and the status. Each user event goes through act, which
 * hands RunMirrored three steps: pull copies the two field lists' selections into m_sel, the
 * action changes m_sel, and push redraws the widgets from it. m_pushing is true while push writes
 * to the widgets, and it is passed to RunMirrored. ShowCriticalFields checks that the layout is
 * loaded before it runs the dialog.
 */
#include "main/projects/frmCritFlds.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/projects/Mirrored.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/error/AppError.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/ListClick.h"
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace quendle::projects {

namespace {
QLabel* heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Rebuilds a list from items and keeps each fieldId in Qt::UserRole; selected is a row index, and
// -1 leaves no row current.
void fill(QListWidget* list, const std::vector<records::CriticalFieldItem>& items, int selected)
{
    list->clear();
    for (const auto& i : items) {
        auto* item = new QListWidgetItem(i.title, list);
        item->setData(Qt::UserRole, i.fieldId);
    }
    list->setCurrentRow(selected);
}
} // namespace

// m_sel is built from the layout before the body runs, so the Form_Load action at the end can fill
// every list.
frmCritFlds::frmCritFlds(const dataobjects::NAACCRInfo& layout, QWidget* owner) : QDialog(owner), m_sel(layout)
{
    setObjectName("frmCritFlds");
    setWindowTitle("Critical Fields Selection");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    lstFrom = new QListWidget(this);
    lstProjects = new QListWidget(this);
    QFont bold = lstProjects->font();
    bold.setBold(true);
    lstProjects->setFont(bold);
    cmdAdd = new QToolButton(this);
    cmdAdd->setArrowType(Qt::RightArrow);
    cmdDel = new QToolButton(this);
    cmdDel->setArrowType(Qt::LeftArrow);
    cmdHelp = new QToolButton(this);
    cmdHelp->setText("?");
    cmdApply = new QPushButton("&Save", this);
    cmdCancel = new QPushButton("&Close", this);
    lblProject = heading(QString(), this);
    lblProject->setStyleSheet("color: yellow; background: grey;");
    cmdClear = new QToolButton(this);
    cmdClear->setText("X");
    lstTo = new QListWidget(this);
    pnlStatus = new QLabel(this);
    pnlBar = new QProgressBar(this);
    pnlBar->setRange(0, 100);

    auto* left = new QVBoxLayout;
    left->addWidget(heading("Select From Fields Below To Be Considered As Critical Missing", this));
    left->addWidget(lstFrom);
    auto* middle = new QVBoxLayout;
    auto* projectHead = heading("Select Project", this);
    projectHead->setFrameShape(QFrame::Box);
    middle->addWidget(projectHead);
    middle->addWidget(lstProjects);
    auto* arrows = new QHBoxLayout;
    arrows->addStretch();
    arrows->addWidget(cmdAdd);
    arrows->addWidget(cmdDel);
    arrows->addStretch();
    middle->addLayout(arrows);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHelp);
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdCancel);
    middle->addLayout(buttons);
    auto* right = new QVBoxLayout;
    right->addWidget(heading("Selected Critical Missing Fields", this));
    auto* clear = new QHBoxLayout;
    clear->addWidget(lblProject, 1);
    clear->addWidget(cmdClear);
    clear->addWidget(new QLabel("Clear List", this));
    right->addLayout(clear);
    right->addWidget(lstTo);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(middle);
    columns->addLayout(right);
    auto* foot = new QHBoxLayout;
    foot->addWidget(pnlStatus, 2);
    foot->addWidget(pnlBar, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(columns);
    outer->addLayout(foot);
    lstFrom->setMinimumSize(260, 320);
    lstTo->setMinimumWidth(260);

    // Each handler wraps its action in act, so the widgets are read before it and redrawn after
    // it; double-clicking a field moves it just as the arrow buttons do.
    ui::onListClick(lstProjects,
                    [this] { act("lstProjects_Click", [this] { m_sel.chooseProject(lstProjects->currentRow()); }); });
    auto add = [this] { act("cmdAdd_Click", [this] { m_sel.addItem(); }); };
    auto del = [this] { act("cmdDel_Click", [this] { m_sel.removeItem(); }); };
    connect(cmdAdd, &QToolButton::clicked, this, add);
    connect(lstFrom, &QListWidget::itemDoubleClicked, this, add);
    connect(cmdDel, &QToolButton::clicked, this, del);
    connect(lstTo, &QListWidget::itemDoubleClicked, this, del);
    connect(cmdClear, &QToolButton::clicked, this, [this] { act("cmdClear_Click", [this] { m_sel.clearList(); }); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { act("cmdApply_Click", [this] { m_sel.save(); }); });
    // Help and Close change no selection state, so they use core::Guarded instead of act and skip
    // the pull and push.
    connect(cmdHelp, &QToolButton::clicked, this, core::Guarded("cmdHelp_Click", [] { ui::HelpService::open(5004); }));
    connect(cmdCancel, &QPushButton::clicked, this, core::Guarded("cmdCancel_Click", [this] { close(); }));

    // Opening also runs through act, so the first push fills the lists before the form is centred.
    act("Form_Load", [this] { m_sel.open(); });
    core::CenterForm(this);
}

void frmCritFlds::act(const QString& place, const std::function<void()>& action)
{
    RunMirrored(m_pushing, place, [this] { pull(); }, action, [this] { push(); });
}

void frmCritFlds::pull()
{
    // A row counts only when the current item is also selected; a current row with nothing
    // selected gives -1, so m_sel sees no choice.
    auto selected = [](QListWidget* l) { return l->currentItem() && l->currentItem()->isSelected() ? l->currentRow() : -1; };
    m_sel.selectedFrom = selected(lstFrom);
    m_sel.selectedTo = selected(lstTo);
}

void frmCritFlds::push()
{
    m_pushing = true;
    // The source list is rebuilt only when its count changes, so the user's selection survives any
    // action that leaves the count alone; a rebuild clears that selection.
    if (lstFrom->count() != int(m_sel.from.size()))
        fill(lstFrom, m_sel.from, -1);
    // Filled at the opening, and again when the projects were read again after another user's change.
    if (m_listed != m_sel.projects) {
        // Copied before the rebuild, so the next push finds no change and leaves both the rows and
        // the current row alone.
        m_listed = m_sel.projects;
        lstProjects->clear();
        int chosen = -1;
        for (const auto& p : m_sel.projects) {
            // The row whose itemData matches projectId becomes current, and a projectId of 0 marks
            // none; with itemData 3 and 7 and projectId 7 the row is 1, and with projectId 0 it is
            // -1.
            if (p.itemData == m_sel.projectId && m_sel.projectId != 0)
                chosen = lstProjects->count();
            (new QListWidgetItem(p.text, lstProjects))->setData(Qt::UserRole, qint64(p.itemData));
        }
        lstProjects->setCurrentRow(chosen);
    }
    // The target list is rebuilt on every push, and its current row comes back from selectedTo as
    // pulled or as the action set it.
    fill(lstTo, m_sel.to, m_sel.selectedTo);
    lblProject->setText(m_sel.projectLabel);
    pnlStatus->setText(m_sel.status);
    // A negative percent sets the bar to 0 and hides its text; -1 shows an empty bar with no "0%",
    // while 40 shows 40 with its text.
    pnlBar->setValue(std::max(0, m_sel.percent));
    pnlBar->setTextVisible(m_sel.percent >= 0);
    m_pushing = false;
}

void ShowCriticalFields()
{
    const auto& layout = core::coreState().gobjLayout;
    if (!layout)
        throw AppError(errnum::ObjectNotSet, "ShowCriticalFields", "The record layout is not loaded.");
    // The dialog lives on the stack, owned by the active window, and is destroyed when the modal
    // run returns.
    frmCritFlds w(*layout, QApplication::activeWindow());
    ui::execQuestion(w);
}

} // namespace quendle::projects
