/*
 * Dialogs for the pending-abstract work. The add, update or void question returns a button index
 * and cannot be closed without a button. The hold picker yields a user or nothing. The filter
 * editor reads and writes the shared pendingFilter() state. The project chooser lists pending
 * projects, opens the chosen one through a callback, and stays open when the callback reports no
 * abstracts. The filter dialog copies pendingFilter() into its fields when it is constructed and
 * writes it back only on Ok, while the chooser's Clear button resets it.
 */
#include "main/pending/PendingDialogs.h"

#include "main/core/ActionGuard.h"
#include "main/pending/PendingList.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowKeys.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendle::pending {

// ---- frmAddUpdateVoid ----

frmAddUpdateVoid::frmAddUpdateVoid(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAddUpdateVoid"));
    setWindowTitle(QStringLiteral("Quendle"));
    // A title bar without a close button: the user must choose.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setMinimumSize(337, 41);
    // The caption index is the answer index: 0 Void, 1 Update, 2 Add.
    const char* captions[3] = {"&Void", "&Update", "&Add"};
    auto* row = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        cmdButton[i] = new QPushButton(QString::fromLatin1(captions[i]), this);
        cmdButton[i]->setObjectName(QStringLiteral("cmdButton%1").arg(i));
        // Each button stores its own index and marks the box as answered before accepting. mShow
        // relies on that mark to tell a real answer apart.
        connect(cmdButton[i], &QPushButton::clicked, this, [this, i] {
            m_answer = i;
            m_answered = true;
            accept();
        });
    }
    // The buttons are shown as Update, Add, Void from left to right, but each keeps its index, so
    // the answers do not change.
    for (int i : {1, 2, 0})
        row->addWidget(cmdButton[i]);
    row->addStretch();
    // Update is the default button, so pressing Enter gives answer 1.
    ui::setDefaultButton(cmdButton[1]);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addLayout(row);
}

void frmAddUpdateVoid::setMessage(const QString& text) const
{
    lblMessage->setText(text);
}

QString frmAddUpdateVoid::message() const
{
    return lblMessage->text();
}

int frmAddUpdateVoid::mShow()
{
    // Both fields are reset on every show, so an earlier answer cannot be returned again.
    m_answer = 1;
    m_answered = false;
    cmdButton[1]->setFocus();
    ui::execQuestion(*this);
    // Nobody is there to answer (the program ends on a termination signal): none of the answers
    // may be taken for the user's, so the work that asked stops with the abstract as it was.
    if (!m_answered)
        throw AppError(errnum::ObjectNotSet, QStringLiteral("AddUpdateVoid"),
                       QStringLiteral("The add, update or void question was not answered: the abstract is left as it "
                                      "was."));
    // Only a button press reaches this line, so the value is 0, 1 or 2.
    return m_answer;
}

void frmAddUpdateVoid::reject()
{
    // Only a button ends the box.
}

void frmAddUpdateVoid::closeEvent(QCloseEvent* event)
{
    // The window's close is refused until a button has set m_answered.
    if (!m_answered)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

int AskAddUpdateVoid(const QString& message, const QString& button0, bool centred, QWidget* parent)
{
    frmAddUpdateVoid box(parent);
    box.setMessage(message);
    if (centred)
        box.lblMessage->setAlignment(Qt::AlignCenter);
    // An empty button0 keeps the "&Void" caption. Either way, button 0 still returns 0.
    if (!button0.isEmpty())
        box.cmdButton[0]->setText(button0);
    return box.mShow();
}

// ---- Hold abstract ----

frmHoldAbstract::frmHoldAbstract(db::Connection& main, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHoldAbstract"));
    setWindowTitle(QStringLiteral("Hold Abstract"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    lstUsers = new QListWidget(this);
    lstUsers->setObjectName(QStringLiteral("lstUsers"));
    // The list starts with no current row, so Ok without a pick gives an empty heldFor().
    lstUsers->addItems(LoadHoldUsers(main));
    lstUsers->setCurrentRow(-1);
    cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOk);
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstUsers);
    layout->addLayout(buttons);
    resize(284, 155);
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        auto* item = lstUsers->currentItem();
        // A line counts only when it is both current and selected. Otherwise heldFor() stays
        // empty, which means no user.
        m_heldFor = item && item->isSelected() ? HoldUserOfLine(item->text()) : QString();
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        // Cancel clears any earlier choice, so heldFor() is empty after a cancel.
        m_heldFor.clear();
        reject();
    });
}

// ---- Filter ----

frmFilter::frmFilter(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFilter"));
    setWindowTitle(QStringLiteral("Filter"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // The fields start from the shared filter, so reopening the dialog shows the last values
    // applied.
    txtName = new QLineEdit(pendingFilter().name, this);
    txtDxYearFrom = new QLineEdit(pendingFilter().yearFrom, this);
    txtDxYearTo = new QLineEdit(pendingFilter().yearTo, this);
    cmdApply = new QPushButton(QStringLiteral("&Ok"), this);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 0);
    grid->addWidget(txtName, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Year of Diagnosis"), this), 1, 0);
    grid->addWidget(txtDxYearFrom, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("-"), this), 1, 2);
    grid->addWidget(txtDxYearTo, 1, 3);
    grid->addWidget(cmdApply, 2, 1);
    grid->addWidget(cmdCancel, 2, 3);
    connect(cmdApply, &QPushButton::clicked, this, [this] {
        // The shared filter is replaced only here, on Ok. Cancel leaves it as it was.
        pendingFilter() = {txtName->text(), txtDxYearFrom->text(), txtDxYearTo->text()};
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ---- Project chooser ----

frmPendingProjects::frmPendingProjects(db::Connection& main, OpenProject openProject, QWidget* parent)
    : QDialog(parent), m_main(main), m_open(std::move(openProject))
{
    setObjectName(QStringLiteral("frmPendingProjects"));
    setWindowTitle(QStringLiteral("Pending Projects"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    lstPendingProjects = new QListWidget(this);
    lstPendingProjects->setObjectName(QStringLiteral("lstPendingProjects"));
    cmdSelect = new QPushButton(QStringLiteral("Select &Project"), this);
    cmdFilter = new QPushButton(QStringLiteral("&Filter ..."), this);
    cmdClear = new QPushButton(QStringLiteral("C&lear Filter"), this);
    Command2 = new QPushButton(QStringLiteral("&Close"), this);
    auto* buttons = new QHBoxLayout;
    for (auto* b : {cmdSelect, cmdFilter, cmdClear, Command2})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstPendingProjects);
    layout->addLayout(buttons);
    resize(420, 260);

    for (const auto& line : LoadPendingProjects(m_main)) {
        auto* item = new QListWidgetItem(line.text(), lstPendingProjects);
        // The project ID is kept in UserRole, so the choice does not depend on the displayed text.
        item->setData(Qt::UserRole, line.projectId);
    }
    // The first project is preselected, so Select works without a click. With an empty list,
    // cmdSelect_Click returns at once.
    if (lstPendingProjects->count() > 0)
        lstPendingProjects->setCurrentRow(0);

    connect(cmdSelect, &QPushButton::clicked, this, core::Guarded(QStringLiteral("cmdSelect_Click"), [this] { cmdSelect_Click(); }));
    connect(cmdFilter, &QPushButton::clicked, this, [this] {
        frmFilter filter(this);
        ui::execQuestion(filter);
    });
    connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void frmPendingProjects::cmdSelect_Click()
{
    auto* item = lstPendingProjects->currentItem();
    if (!item)
        return;
    // pendingProject is set before the open, and it stays set even when nothing is found.
    pendingProject = item->data(Qt::UserRole).toInt();
    int n = 0;
    {
        // The hourglass lasts only for the open call and is gone before any message box appears.
        ui::HourglassGuard hourglass;
        // Without a callback the count is 0, so the "not found" message is shown and the chooser
        // stays open.
        n = m_open ? m_open(pendingProject) : 0;
    }
    if (n == 0) {
        ui::prompter().msgBox(QStringLiteral("No pending abstracts found for project %1.").arg(ProjectName(m_main, pendingProject)),
                              ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Search Pending Abstracts"));
        return;
    }
    // Any nonzero count closes the chooser as accepted.
    accept();
}

void frmPendingProjects::cmdClear_Click()
{
    // The filter is reset to empty fields, so the filter dialog's next opening starts blank.
    pendingFilter() = {};
    ui::prompter().msgBox(QStringLiteral("Filter is cleared."), ui::Buttons::OK, ui::Icon::Information,
                          QStringLiteral("Quendle"));
}

} // namespace quendle::pending
