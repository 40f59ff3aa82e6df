/*
 * Builds the Project Definition dialog as a view over a ProjectDefinition, which holds the project
 * list, the editing fields, the chosen type and its priority order. Every button and list event
 * runs through act, which hands RunMirrored three steps. pull copies the name, the ID, the check
 * box and the list selections into m_def; the action changes m_def; push redraws every widget from
 * m_def. m_pushing is true while push writes, so the type list's change signal starts no new
 * action during a redraw. ShowProjects runs the dialog over the active window.
 */
#include "main/projects/frmProjects.h"

#include "main/core/ActionGuard.h"
#include "main/core/FieldHelpers.h"
#include "main/projects/Mirrored.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/ListClick.h"
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendle::projects {

namespace {

// Rebuilds a list from its lines and keeps each itemData in Qt::UserRole; selected -1 leaves no
// row current.
void fillList(QListWidget* list, const std::vector<ProjectLine>& lines, int selected)
{
    list->clear();
    for (const auto& l : lines) {
        auto* item = new QListWidgetItem(l.text, list);
        item->setData(Qt::UserRole, qint64(l.itemData));
    }
    list->setCurrentRow(selected);
}

// Names are typed in capitals.
void upperCaseTyping(QLineEdit* box)
{
    // textEdited fires only when the user types, not on setText, so the upper-casing never
    // triggers itself; the cursor is put back because setText moves it to the end.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
        const int pos = box->cursorPosition();
        box->setText(text.toUpper());
        box->setCursorPosition(pos);
    });
}

} // namespace

frmProjects::frmProjects(QWidget* owner) : QDialog(owner)
{
    setObjectName("frmProjects");
    setWindowTitle("Project Definition");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont bold = font();
    bold.setBold(true);

    auto* current = new QGroupBox("List of Current Projects", this);
    auto* currentLayout = new QVBoxLayout(current);
    lstProjects = new QListWidget(current);
    lstProjects->setFont(bold);
    lstProjects->setMinimumWidth(260);
    core::SetListTabStops(lstProjects, {48, 72});
    currentLayout->addWidget(core::ListColumnTitles(lstProjects, {"Name", "Code", "Type"}, current));
    currentLayout->addWidget(lstProjects);

    auto* info = new QGroupBox("Project Information", this);
    auto* infoLayout = new QGridLayout(info);
    txtName = new QLineEdit(info);
    txtName->setMaxLength(10);
    upperCaseTyping(txtName);
    txtID = new QLineEdit(info);
    txtID->setMaxLength(2);
    // The validator admits zero to two digits, so "7" or "20" is accepted and "2a" is not.
    txtID->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,2}"), txtID));
    lstType = new QListWidget(info);
    core::SetListTabStops(lstType, {16});
    lstType->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list is fixed at two text rows plus a margin, which fits the two project types that push
    // fills in.
    lstType->setFixedHeight(lstType->fontMetrics().height() * 2 + 8);
    fraCaseID = new QGroupBox("PatientID Option", info);
    chkGenCaseID = new QCheckBox("Generate PatientID", fraCaseID);
    (new QVBoxLayout(fraCaseID))->addWidget(chkGenCaseID);
    infoLayout->addWidget(new QLabel("Project Name", info), 0, 0);
    infoLayout->addWidget(txtName, 0, 1);
    infoLayout->addWidget(new QLabel("[10 char Max]", info), 0, 2);
    infoLayout->addWidget(new QLabel("ProjectID", info), 1, 0);
    infoLayout->addWidget(txtID, 1, 1);
    infoLayout->addWidget(new QLabel("[Digits 1 - 20]", info), 1, 2);
    infoLayout->addWidget(new QLabel("Project Type", info), 2, 0);
    infoLayout->addWidget(lstType, 2, 1, 1, 2);
    infoLayout->addWidget(fraCaseID, 3, 0, 1, 3);

    auto* prio = new QGroupBox("Project Priority for Editing", this);
    auto* prioLayout = new QGridLayout(prio);
    lblPriority = new QLabel(prio);
    lblPriority->setAlignment(Qt::AlignCenter);
    cmdPrUp = new QToolButton(prio);
    cmdPrUp->setArrowType(Qt::UpArrow);
    cmdPrDn = new QToolButton(prio);
    cmdPrDn->setArrowType(Qt::DownArrow);
    lstPriority = new QListWidget(prio);
    lstPriority->setFont(bold);
    cmdSetPriority = new QPushButton("&Save Priority Settings", prio);
    prioLayout->addWidget(lblPriority, 0, 0, 1, 2);
    prioLayout->addWidget(lstPriority, 1, 0, 2, 1);
    prioLayout->addWidget(cmdPrUp, 1, 1);
    prioLayout->addWidget(cmdPrDn, 2, 1);
    prioLayout->addWidget(cmdSetPriority, 3, 0, 1, 2);

    cmdAdd = new QPushButton("&Add", this);
    cmdDelete = new QPushButton("&Delete", this);
    cmdChange = new QPushButton("&Update", this);
    cmdHelp = new QToolButton(this);
    cmdHelp->setText("?");
    cmdCancel = new QPushButton("&Close", this);
    auto* buttons = new QHBoxLayout;
    for (QWidget* b : std::initializer_list<QWidget*>{cmdAdd, cmdDelete, cmdChange, cmdHelp})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cmdCancel);

    auto* grid = new QGridLayout(this);
    grid->addWidget(current, 0, 0, 2, 1);
    grid->addWidget(info, 0, 1);
    grid->addWidget(prio, 1, 1);
    grid->addLayout(buttons, 2, 0, 1, 2);

    ui::onListClick(lstProjects,
                    [this] { act("lstProjects_Click", [this] { m_def.chooseProject(lstProjects->currentRow()); }); });
    // Setting the current row inside push emits currentRowChanged, and the m_pushing check drops
    // those signals; row -1 from a cleared list is ignored as well. A row maps to type row + 1, so
    // row 0 chooses type 1.
    connect(lstType, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_pushing && row >= 0)
            act("lstType_Click", [this, row] { m_def.chooseType(row + 1); });
    });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { act("cmdAdd_Click", [this] { m_def.add(); }); });
    connect(cmdChange, &QPushButton::clicked, this, [this] { act("cmdChange_Click", [this] { m_def.update(); }); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { act("cmdDelete_Click", [this] { m_def.remove(); }); });
    connect(cmdPrUp, &QToolButton::clicked, this, [this] { act("cmdPrUp_Click", [this] { m_def.moveUp(); }); });
    connect(cmdPrDn, &QToolButton::clicked, this, [this] { act("cmdPrDn_Click", [this] { m_def.moveDown(); }); });
    connect(cmdSetPriority, &QPushButton::clicked, this,
            [this] { act("cmdSetPriority_Click", [this] { m_def.savePriority(); }); });
    connect(cmdHelp, &QToolButton::clicked, this, core::Guarded("cmdHelp_Click", [] { ui::HelpService::open(5003); }));
    connect(cmdCancel, &QPushButton::clicked, this, core::Guarded("cmdCancel_Click", [this] { close(); }));

    // Loading runs through act, so push fills every list before the dialog is shown.
    act("Form_Load", [this] { m_def.open(); });
    // A project is defined by typing its name first: the typing starts there.
    txtName->setFocus();
    core::CenterForm(this);
}

void frmProjects::act(const QString& place, const std::function<void()>& action)
{
    RunMirrored(m_pushing, place, [this] { pull(); }, action, [this] { push(); });
}

void frmProjects::pull()
{
    // The text boxes and the check box are copied as they stand; a list counts as chosen only when
    // its current item is also selected, otherwise -1.
    m_def.name = txtName->text();
    m_def.id = txtID->text();
    m_def.generateCaseId = chkGenCaseID->isChecked();
    m_def.selectedProject = lstProjects->currentItem() && lstProjects->currentItem()->isSelected() ? lstProjects->currentRow() : -1;
    m_def.selectedPriority =
        lstPriority->currentItem() && lstPriority->currentItem()->isSelected() ? lstPriority->currentRow() : -1;
}

void frmProjects::push()
{
    m_pushing = true;
    // The project and priority lists are rebuilt on every push, and their current rows come back
    // from the indexes pulled or set by the action.
    fillList(lstProjects, m_def.projects, m_def.selectedProject);
    // The two type lines are added only once, on the first push, since they never change.
    if (lstType->count() == 0) {
        fillList(lstType, {{"1\tAnalytical", 1}, {"2\tNon-Analytical", 2}}, -1);
    }
    // Type 1 shows as row 0 and type 2 as row 1; a type of 0 gives row -1, which clears the
    // current row.
    lstType->setCurrentRow(m_def.type - 1);
    fillList(lstPriority, m_def.priority, m_def.selectedPriority);
    lblPriority->setText(m_def.priorityLabel);
    txtName->setText(m_def.name);
    txtID->setText(m_def.id);
    // The frame and the check box are switched together, so the whole option looks disabled when
    // caseIdEnabled is false.
    fraCaseID->setEnabled(m_def.caseIdEnabled);
    chkGenCaseID->setEnabled(m_def.caseIdEnabled);
    chkGenCaseID->setChecked(m_def.generateCaseId);
    m_pushing = false;
}

void ShowProjects()
{
    // The dialog sits on the stack, owned by the active window, and is destroyed when the modal
    // run ends.
    frmProjects w(QApplication::activeWindow());
    ui::execQuestion(w);
}

} // namespace quendle::projects
