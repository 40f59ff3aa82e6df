/*
 * Builds the Qt dialogs of the administration: user maintenance over UserMaintenance, user rights
 * over UserRights, and the administrator's password over AdminPassword. It also builds the unlock
 * windows for records and tables, the users' log status and the time-out option. Each Open shown
 * here, except frmAdmin's, first asks RequireAdminRight, then calls runModal. runModal opens the
 * main connection, registers the window under its name for as long as it runs, and shows it
 * modally. The dialogs pass the user's clicks, Enter keys and focus moves to their logic objects,
 * and frmQndUserID applies the Update each call returns. Handlers run inside core::Guarded or
 * RunGuarded under their event names.
 */
#include "main/admin/AdminWindows.h"

#include "main/admin/AdminAccess.h"
#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/FieldHelpers.h"
#include "main/core/LogonState.h"
#include "main/core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quendle::admin {

namespace {
// The custom hint flags leave a title bar with only a close button, so the dialog offers no
// minimise or maximise.
void fixedDialog(QDialog* d, const QString& name, const QString& caption)
{
    d->setObjectName(name);
    d->setWindowTitle(caption);
    d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

// Parented to owner, so Qt deletes the button with its dialog.
QPushButton* button(QWidget* owner, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, owner);
    b->setObjectName(name);
    return b;
}

// The stretch comes first, so the buttons sit at the right of the row.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* b : buttons)
        row->addWidget(b);
    return row;
}

// Where the user IDs of a user list start at the least, in dialog units.
constexpr std::int32_t kUserIdStop = 100;

// Passes the open connection, then any extra arguments, then owner, matching each constructor's
// order. frmUnlock, for example, gets (main, owner). OpenConnection throws before any window is
// built when the connection is not open.
template <typename Window, typename... Args>
void runModal(QWidget* owner, const QString& name, Args&&... args)
{
    Window w(OpenConnection(core::coreState().gconMain), std::forward<Args>(args)..., owner);
    ui::ScopedWindow registered(&w, name);
    ui::execQuestion(w);
}

} // namespace

// --- frmQndUserID ------------------------------------------------------------------------------

std::function<void(const QString&)>& frmQndUserID::currentUserChanged()
{
    // Empty until installAdmin sets it, so apply checks it before calling.
    static std::function<void(const QString&)> hook;
    return hook;
}

frmQndUserID::frmQndUserID(db::Connection& main, ui::Prompter& prompter, QWidget* owner)
    : QDialog(owner), m_prompter(prompter), m_flow(main, core::DataServices(), prompter)
{
    fixedDialog(this, "frmQndUserID", "Edit User ID/Password");
    lstName = new QListWidget(this);
    lstName->setSortingEnabled(true);
    txtName = new QLineEdit(this);
    // The lengths 25, 3 and 7 are the upper bounds the hint labels below state.
    txtName->setMaxLength(25);
    txtUser = new QLineEdit(this);
    txtUser->setMaxLength(3);
    txtPass = new QLineEdit(this);
    txtPass->setMaxLength(7);
    txtPass->setEchoMode(QLineEdit::Password);
    lblTitle = new QLabel(this);
    lblPassword = new QLabel(this);
    cmdAdd = button(this, "cmdAdd", "&Add New");
    cmdChange = button(this, "cmdChange", "Change &Password");
    cmdDelete = button(this, "cmdDelete", "&Delete");
    cmdSetCurr = button(this, "cmdSetCurr", "Change Current User");
    cmdSetCurr->hide();
    cmdCancel = button(this, "cmdCancel", "&Close");
    auto* cmdHelp = button(this, "cmdHelp", "Help");

    auto* form = new QFormLayout;
    form->addRow(lblTitle);
    form->addRow("User Name", txtName);
    form->addRow(QString(), new QLabel("[5 - 25 characters]  e.g. DOE, JANE, A", this));
    form->addRow("Enter User ID", txtUser);
    form->addRow(QString(), new QLabel("[3 characters long]", this));
    form->addRow(lblPassword, txtPass);
    form->addRow(QString(), new QLabel("[4 - 7 characters]", this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({cmdAdd, cmdChange, cmdDelete, cmdSetCurr, cmdCancel, cmdHelp}));
    layout->addWidget(lstName);

    for (QLineEdit* box : {txtName, txtUser, txtPass})
        box->installEventFilter(this);
    // textEdited fires only for the user's edits, not for setText, so replacing the text here does
    // not start the filter again. The cursor is clamped to the new length. For example, with the
    // cursor at 5, a filter that leaves 3 characters puts it at 3.
    const auto filterTo = [](QLineEdit* box, UserMaintenance::Box kind) {
        connect(box, &QLineEdit::textEdited, box, [box, kind](const QString& t) {
            const QString f = UserMaintenance::filterTyped(kind, t);
            if (f != t) {
                const int pos = box->cursorPosition();
                box->setText(f);
                box->setCursorPosition(std::min<int>(pos, f.size()));
            }
        });
    };
    filterTo(txtName, UserMaintenance::Box::Name);
    filterTo(txtUser, UserMaintenance::Box::User);
    filterTo(txtPass, UserMaintenance::Box::Password);

    // Each button passes selectedEntry(), which is empty when no entry is selected, and applies
    // the Update the flow returns.
    connect(cmdAdd, &QPushButton::clicked, this, core::Guarded("cmdAdd_Click", [this] { apply(m_flow.cmdAdd()); }));
    connect(cmdChange, &QPushButton::clicked, this,
            core::Guarded("cmdChange_Click", [this] { apply(m_flow.cmdChange(selectedEntry())); }));
    connect(cmdSetCurr, &QPushButton::clicked, this,
            core::Guarded("cmdSetCurr_Click", [this] { apply(m_flow.cmdSetCurr(selectedEntry())); }));
    connect(cmdDelete, &QPushButton::clicked, this,
            core::Guarded("cmdDelete_Click", [this] { apply(m_flow.cmdDelete(selectedEntry())); }));
    // Close goes through reject, so the flow can keep the window open or end the program.
    connect(cmdCancel, &QPushButton::clicked, this, &frmQndUserID::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ui::HelpService::open(5005); });

    // Sorting is on, so every entry added later also lands in order.
    lstName->addItems(m_flow.entries());
    core::AlignListColumn(lstName, kUserIdStop);
    // Starts with every box empty and unhighlighted, and takes the labels from the flow.
    UserMaintenance::Update start;
    start.clearBoxes = true;
    apply(start);
    core::CenterForm(this);
}

frmQndUserID::~frmQndUserID()
{
    // The password box is emptied when the window is destroyed.
    txtPass->clear();
}

void frmQndUserID::Open(QWidget* owner)
{
    if (!RequireAdminRight(ui::prompter(), QString::fromLatin1(kAdminRefusal)))
        return;
    runModal<frmQndUserID>(owner, "frmQndUserID", ui::prompter());
}

QString frmQndUserID::selectedEntry() const
{
    const QListWidgetItem* item = lstName->currentItem();
    // A list can have a current item that is not selected, so both are required before an entry
    // counts as chosen.
    return item && item->isSelected() ? item->text() : QString();
}

void frmQndUserID::focusBox(QWidget* box)
{
    // After a box the window may be left inactive (nothing gives it back without a window manager):
    // the clerk's keys would still reach it, but Tab would move the focus without a focus event, so
    // that no box's entry or leaving ran.
    if (!isActiveWindow())
        activateWindow();
    // Focus the program moves is not the user entering a box.
    m_programFocus = true;
    box->setFocus(Qt::OtherFocusReason);
    m_programFocus = false;
}

void frmQndUserID::sendBackTo(QLineEdit* box)
{
    // Entered as by the clerk's own Tab: the box left goes back to normal colours.
    for (QLineEdit* other : {txtName, txtUser, txtPass})
        if (other != box)
            core::UnhighlightField(other);
    core::HighlightField(box);
    focusBox(box);
}

// Boxes, list and hook are brought up to date first, then the labels, and focus is moved last. A
// focus move can run the flow again, and that must see the boxes as they are now.
void frmQndUserID::apply(const UserMaintenance::Update& u)
{
    if (u.clearBoxes) {
        for (QLineEdit* box : {txtName, txtUser, txtPass}) {
            box->clear();
            core::UnhighlightField(box);
        }
    }
    if (u.clearPassword)
        txtPass->clear();
    if (u.name)
        txtName->setText(*u.name);
    if (u.userId)
        txtUser->setText(*u.userId);
    if (!u.addEntry.isEmpty()) {
        // An entry is added only if no exact match exists, and the match is made current either
        // way.
        if (lstName->findItems(u.addEntry, Qt::MatchExactly).isEmpty()) {
            lstName->addItem(u.addEntry);
            core::AlignListColumn(lstName, kUserIdStop);
        }
        const auto found = lstName->findItems(u.addEntry, Qt::MatchExactly);
        if (!found.isEmpty())
            lstName->setCurrentItem(found.first());
    }
    if (!u.removeEntry.isEmpty()) {
        // Every exact match is removed.
        for (QListWidgetItem* item : lstName->findItems(u.removeEntry, Qt::MatchExactly))
            delete item;
    }
    if (!u.currentUser.isEmpty() && currentUserChanged())
        currentUserChanged()(u.currentUser);
    lblTitle->setText(m_flow.title());
    lblPassword->setText(m_flow.prompt());
    switch (u.focus) {
    case UserMaintenance::Focus::Unchanged:
        break;
    // Add New's first move into the name box keeps its look; every other move into a box sends the
    // clerk back after a refusal.
    case UserMaintenance::Focus::Name:
        // clearBoxes marks Add New's first move, which gets a plain focus with no unhighlighting
        // of the other boxes.
        if (u.clearBoxes)
            focusBox(txtName);
        else
            sendBackTo(txtName);
        break;
    case UserMaintenance::Focus::User:
        sendBackTo(txtUser);
        break;
    case UserMaintenance::Focus::Password:
        // Moving into the password box starts the entry, as the user's own move does.
        focusBox(txtPass);
        core::HighlightField(txtPass);
        // focusBox hides this move from eventFilter, so the entry the flow expects is started
        // here, and its Update is applied in turn.
        apply(m_flow.boxEntered(UserMaintenance::Box::Password, txtName->text(), txtUser->text()));
        break;
    case UserMaintenance::Focus::Close:
        focusBox(cmdCancel);
        break;
    }
}

void frmQndUserID::passwordStep()
{
    const QString typed = txtPass->text();
    UserMaintenance::Update u = m_flow.passwordStep(typed);
    // Without this change, apply's Password case would call boxEntered again and restart the
    // password entry.
    if (u.focus == UserMaintenance::Focus::Password)
        u.focus = UserMaintenance::Focus::Unchanged; // stays in the box without a new start
    apply(u);
}

bool frmQndUserID::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return QDialog::eventFilter(watched, event);
    // Only the three boxes are filtered, so any box that is neither of the first two is the
    // password box.
    const auto kind = box == txtName ? UserMaintenance::Box::Name
                      : box == txtUser ? UserMaintenance::Box::User
                                       : UserMaintenance::Box::Password;
    // Enter in the password box runs the step and is consumed, so the key goes no further in the
    // dialog.
    if (box == txtPass && IsEnterKey(event)) {
        core::RunGuarded(m_prompter, "txtPass_KeyPress", [this] { passwordStep(); });
        return true;
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A message box or menu taking the focus for a moment, or the program's own move, is
        // not the user entering or leaving the box.
        if (m_programFocus || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return QDialog::eventFilter(watched, event);
        if (event->type() == QEvent::FocusIn) {
            core::RunGuarded(m_prompter, box->objectName() + "_GotFocus", [&] {
                // The box is highlighted only while an add, change or similar operation is
                // running.
                if (m_flow.operation() != UserMaintenance::Operation::None)
                    core::HighlightField(box);
                apply(m_flow.boxEntered(kind, txtName->text(), txtUser->text()));
            });
            // A refusal sent the focus elsewhere before the box took it: the box does not take it
            // now (no text cursor of its own left standing in it).
            if (focusWidget() != box)
                return true;
        } else {
            // The highlight goes before the leave handler runs, so it is removed even if the
            // handler fails.
            core::UnhighlightField(box);
            core::RunGuarded(m_prompter, box->objectName() + "_LostFocus", [&] {
                if (box == txtName)
                    m_flow.nameLeft(txtName->text());
                else if (box == txtUser)
                    m_flow.userLeft(txtUser->text());
                else if (m_flow.stage() > 0)
                    passwordStep();
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmQndUserID::reject()
{
    // Esc and the title bar's close button reach reject too, so each way out of the window asks
    // the flow.
    switch (m_flow.closeRequested()) {
    case UserMaintenance::CloseAnswer::Stay:
        return;
    case UserMaintenance::CloseAnswer::EndProgram:
        // Ends the program both through a queued quit and by leaving the event loop at once, then
        // closes the dialog below.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exit(0);
        break;
    case UserMaintenance::CloseAnswer::Close:
        break;
    }
    QDialog::reject();
}

// --- frmSecurity -------------------------------------------------------------------------------

frmSecurity::frmSecurity(db::Connection& main, ui::Prompter& prompter, QWidget* owner)
    : QDialog(owner), m_rights(main, core::DataServices(), prompter)
{
    fixedDialog(this, "frmSecurity", "User Authorization Settings");
    lstUsers = new QListWidget(this);
    chkAdmin = new QCheckBox("Administrator", this);
    chkConsolidator = new QCheckBox("Consolidator", this);
    chkEditor = new QCheckBox("Editor", this);
    chkViewer = new QCheckBox("Viewer", this);
    chkTableEditor = new QCheckBox("Table Editor", this);
    cmdSave = button(this, "cmdSave", "&Save");
    cmdCancel = button(this, "cmdCancel", "&Close");
    auto* cmdHelp = button(this, "cmdHelp", "Help");
    auto* rights = new QGroupBox(this);
    auto* box = new QVBoxLayout(rights);
    for (QCheckBox* c : {chkAdmin, chkConsolidator, chkEditor, chkViewer, chkTableEditor})
        box->addWidget(c);
    auto* top = new QHBoxLayout;
    top->addWidget(lstUsers, 2);
    top->addWidget(rights, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttonRow({cmdSave, cmdCancel, cmdHelp}));

    // Pairs each check box with the RightBox value that boxClicked receives.
    const std::pair<QCheckBox*, RightBox> checks[] = {{chkAdmin, RightBox::Admin},
                                                     {chkConsolidator, RightBox::Consolidator},
                                                     {chkEditor, RightBox::Editor},
                                                     {chkViewer, RightBox::Viewer},
                                                     {chkTableEditor, RightBox::TableEditor}};
    // clicked fires for the administrator's changes only, never for a user's rights being shown.
    for (const auto& [check, which] : checks)
        connect(check, &QCheckBox::clicked, this, [this, which = which](bool on) { boxClicked(which, on); });
    // The boxes always show the user the list shows as current, however the user got there
    // (a click, the arrow keys): the save writes that user and nobody else.
    connect(lstUsers, &QListWidget::currentItemChanged, this,
            core::Guarded("lstUsers_Click", [this] { showUser(lstUsers->currentItem()); }));
    connect(cmdSave, &QPushButton::clicked, this, core::Guarded("cmdSave_Click", [this] {
                // Saves for m_userId and m_name, which are the user showUser loaded, or empty when
                // none is loaded.
                switch (m_rights.save(m_userId, m_name, boxes())) {
                case UserRights::Saved::Written:
                case UserRights::Saved::Changed:
                    // What is stored now: after a refusal, the other administrator's change.
                    showUser(lstUsers->currentItem());
                    break;
                case UserRights::Saved::Gone: {
                    // The list shows the users there are, and no other user is chosen in its place.
                    {
                        // Blocked so that deleting the current item does not make another entry
                        // current and load that user.
                        const QSignalBlocker quiet(lstUsers);
                        delete lstUsers->currentItem();
                        lstUsers->setCurrentRow(-1);
                    }
                    showUser(nullptr);
                    break;
                }
                case UserRights::Saved::NotWritten:
                    break;
                }
            }));
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ui::HelpService::open(5008); });

    core::TickActivity();
    {
        // Filled with no current user: no entry looks chosen before one is.
        const QSignalBlocker quiet(lstUsers);
        lstUsers->addItems(core::LoadUsers());
        core::AlignListColumn(lstUsers, kUserIdStop);
        lstUsers->setCurrentRow(-1);
    }
    showUser(nullptr);
    core::CenterForm(this);
}

void frmSecurity::showUser(QListWidgetItem* item)
{
    // Cleared before loading, so a user whose load fails leaves nothing that Save could write.
    m_userId.clear();
    m_name.clear();
    std::optional<RightBoxes> rights;
    if (item) {
        rights = m_rights.load(EntryUserId(item->text()));
        if (rights) {
            m_userId = EntryUserId(item->text());
            m_name = EntryName(item->text());
            // Current by the focus alone an entry is barely marked: the user loaded stands out.
            item->setSelected(true);
        }
    }
    // Without a user loaded there is nothing to tick or save.
    showRights(rights.value_or(RightBoxes{}));
    for (QCheckBox* c : {chkAdmin, chkConsolidator, chkEditor, chkViewer, chkTableEditor})
        c->setEnabled(rights.has_value());
}

void frmSecurity::Open(QWidget* owner)
{
    if (!RequireAdminRight(ui::prompter(),
                           "You do not have authorization to use the User Authorization facility. [ADMIN]"))
        return;
    runModal<frmSecurity>(owner, "frmSecurity", ui::prompter());
}

// Built in the order of RightBoxes' fields: admin, consolidator, editor, viewer, table editor.
RightBoxes frmSecurity::boxes() const
{
    return {chkAdmin->isChecked(), chkConsolidator->isChecked(), chkEditor->isChecked(), chkViewer->isChecked(),
            chkTableEditor->isChecked()};
}

// setChecked does not emit clicked, so showing rights never comes back into boxClicked.
void frmSecurity::showRights(const RightBoxes& b)
{
    chkAdmin->setChecked(b.admin);
    chkConsolidator->setChecked(b.consolidator);
    chkEditor->setChecked(b.editor);
    chkViewer->setChecked(b.viewer);
    chkTableEditor->setChecked(b.tableEditor);
}

void frmSecurity::boxClicked(RightBox box, bool checked)
{
    // ApplyRightClick may change other boxes along with the clicked one, so the whole set is shown
    // again.
    showRights(ApplyRightClick(boxes(), box, checked));
}

// --- frmAdmin ----------------------------------------------------------------------------------

frmAdmin::frmAdmin(db::Connection& main, ui::Prompter& prompter, QWidget* owner)
    : QDialog(owner), m_admin(main, core::DataServices(), prompter)
{
    fixedDialog(this, "frmAdmin", "Administrator's Password");
    tabOperation = new QTabWidget(this);
    auto* check = new QWidget;
    auto* change = new QWidget;
    txtPassword = new QLineEdit(check);
    txtPassword->setObjectName("txtPassword");
    txtChangePassword = new QLineEdit(change);
    txtChangePassword->setObjectName("txtChangePassword");
    // Both password boxes take at most 7 characters, hide what is typed, show bold text and pass
    // their events to eventFilter.
    for (QLineEdit* box : {txtPassword, txtChangePassword}) {
        box->setMaxLength(7);
        box->setEchoMode(QLineEdit::Password);
        QFont f = box->font();
        f.setBold(true);
        box->setFont(f);
        box->installEventFilter(this);
    }
    txtChangePassword->setStyleSheet("color: red;");
    // Starts with the object's first prompt; each step puts up the next one.
    pnlMsg = new QLabel(m_admin.prompt(), change);
    pnlMsg->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* checkLayout = new QFormLayout(check);
    checkLayout->addRow("Enter Password:", txtPassword);
    auto* changeLayout = new QVBoxLayout(change);
    changeLayout->addWidget(pnlMsg);
    changeLayout->addWidget(txtChangePassword);
    tabOperation->addTab(check, "Check Password");
    tabOperation->addTab(change, "Change Password");
    cmdClose = button(this, "cmdClose", "&Close");
    auto* cmdHelp = button(this, "cmdHelp", "Help");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabOperation);
    layout->addLayout(buttonRow({cmdClose, cmdHelp}));
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ui::HelpService::open(5006); });
    // Page 1 is Change Password. A refusal puts the tabs back on page 0, which fires this handler
    // again and sends the focus to the check box.
    connect(tabOperation, &QTabWidget::currentChanged, this, [this](int page) {
        core::RunGuarded("tabOperation_Click", [&] {
            if (page == 1) {
                if (!m_admin.openChangePage()) {
                    tabOperation->setCurrentIndex(0);
                    return;
                }
                pnlMsg->setText(m_admin.prompt());
                txtChangePassword->clear();
                txtChangePassword->setFocus();
            } else {
                txtPassword->setFocus();
            }
        });
    });
    // The window asks for the password: what is typed at once goes into its box.
    txtPassword->setFocus();
    core::CenterForm(this);
}

// Both password boxes are emptied when the window is destroyed.
frmAdmin::~frmAdmin()
{
    txtPassword->clear();
    txtChangePassword->clear();
}

bool frmAdmin::Open(QWidget* owner)
{
    // Opened without a right check: this window is where the right is obtained.
    runModal<frmAdmin>(owner, "frmAdmin", ui::prompter());
    // True only if a check during this showing set the flag, because the constructor cleared it.
    return adminState().gblnAdminVerified;
}

bool frmAdmin::eventFilter(QObject* watched, QEvent* event)
{
    if (IsEnterKey(event) && watched == txtPassword) {
        core::RunGuarded("txtPassword_KeyPress", [this] {
            const QString typed = txtPassword->text();
            // Emptied before the check, so a wrong password does not stay in the box.
            txtPassword->clear();
            // Only the set-up user's verification closes the window; a user granted ADMIN stays,
            // and may go on to the Change page.
            if (m_admin.checkPassword(typed) == AdminPassword::Check::SetupVerified)
                accept();
        });
        return true;
    }
    if (IsEnterKey(event) && watched == txtChangePassword) {
        core::RunGuarded("txtChangePassword_KeyPress", [this] {
            const QString typed = txtChangePassword->text();
            // A refused lock keeps the text, so that Enter tries again.
            if (m_admin.changeStep(typed) != AdminPassword::Change::LockRefused)
                txtChangePassword->clear();
            pnlMsg->setText(m_admin.prompt());
        });
        return true;
    }
    // Any other focus event on either box only moves the highlight.
    if (event->type() == QEvent::FocusIn)
        core::HighlightField(static_cast<QWidget*>(watched));
    else if (event->type() == QEvent::FocusOut)
        core::UnhighlightField(static_cast<QWidget*>(watched));
    return QDialog::eventFilter(watched, event);
}

// --- frmUnlock ---------------------------------------------------------------------------------

frmUnlock::frmUnlock(db::Connection& main, QWidget* owner) : QDialog(owner), m_main(main)
{
    fixedDialog(this, "frmUnlock", "Unlock  Case / Abstract");
    lstLocked = new QTreeWidget(this);
    lstLocked->setRootIsDecorated(false);
    // Column 1, ID Type, is hidden but still read by Unlock.
    lstLocked->setHeaderLabels({"CaseID/AbstractID", "ID Type", "Locked By UserID", "Locked By User Name", "Last Locked Time"});
    lstLocked->setColumnHidden(1, true);
    lstLocked->header()->setSectionsClickable(true);
    cmdUnlock = button(this, "cmdUnlock", "&Unlock");
    cmdRefresh = button(this, "cmdRefresh", "&Refresh");
    cmdClose = button(this, "cmdClose", "&Close");
    auto* cmdHelp = button(this, "cmdHelp", "Help");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Locked Case/Abstract List", this));
    layout->addWidget(lstLocked);
    layout->addLayout(buttonRow({cmdUnlock, cmdRefresh, cmdHelp, cmdClose}));
    resize(640, 360);
    connect(cmdRefresh, &QPushButton::clicked, this, core::Guarded("cmdRefresh_Click", [this] { ListLockedRecords(); }));
    connect(cmdUnlock, &QPushButton::clicked, this, core::Guarded("cmdUnlock_Click", [this] {
                const QTreeWidgetItem* item = lstLocked->currentItem();
                // Nothing happens with an empty list or no current row.
                if (lstLocked->topLevelItemCount() == 0 || !item)
                    return;
                // Passes the ID, type and holder of the row; the last two fields are left empty.
                // The list is then read again.
                ReleaseLockedRecord(core::DataServices(), ui::prompter(),
                                    {item->text(0), item->text(1), item->text(2), {}, {}});
                ListLockedRecords();
            }));
    // Each header click flips the direction, including a click on a different column.
    connect(lstLocked->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_ascending = !m_ascending;
        lstLocked->setSortingEnabled(true);
        lstLocked->sortItems(column, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ui::HelpService::open(5030); });
    core::CenterForm(this);
    // The list is filled while the window is built, before it is shown.
    ListLockedRecords();
}

void frmUnlock::Open(QWidget* owner)
{
    if (!RequireAdminRight(ui::prompter(), "You do not have authorization to use the Unlock utility. [ADMIN]"))
        return;
    runModal<frmUnlock>(owner, "frmUnlock");
}

void frmUnlock::ListLockedRecords()
{
    lstLocked->clear();
    for (const LockedRecord& r : admin::ListLockedRecords(m_main))
        new QTreeWidgetItem(lstLocked, {r.id, r.type, r.userId, r.userName, r.lockedTime});
    // The first row is made current, so Unlock works without a click.
    if (lstLocked->topLevelItemCount() > 0)
        lstLocked->setCurrentItem(lstLocked->topLevelItem(0));
}

// --- frmUnlockTabs -----------------------------------------------------------------------------

frmUnlockTabs::frmUnlockTabs(db::Connection& main, ui::Prompter& prompter, QWidget* owner)
    : QDialog(owner), m_main(main), m_prompter(prompter)
{
    fixedDialog(this, "frmUnlockTabs", "Unlock Database Tables");
    lstTables = new QListWidget(this);
    // Several tables can be selected at once and released together.
    lstTables->setSelectionMode(QAbstractItemView::MultiSelection);
    QFont f = lstTables->font();
    f.setBold(true);
    lstTables->setFont(f);
    cmdUnlock = button(this, "cmdUnlock", "&Unlock");
    cmdRefresh = button(this, "cmdRefresh", "&Refresh");
    cmdClose = button(this, "cmdClose", "&Close");
    auto* cmdHelp = button(this, "cmdHelp", "Help");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Currently Locked Tables: [Multiple Selection is allowed]", this));
    layout->addWidget(new QLabel("ID\tDescription\tUser Name", this));
    layout->addWidget(lstTables);
    layout->addLayout(buttonRow({cmdUnlock, cmdRefresh, cmdHelp, cmdClose}));
    resize(520, 320);
    connect(cmdRefresh, &QPushButton::clicked, this, core::Guarded("cmdRefresh_Click", [this] { ListLockedTables(); }));
    connect(cmdUnlock, &QPushButton::clicked, this, core::Guarded("cmdUnlock_Click", [this] {
                std::vector<LockedTable> selected;
                for (int i = 0; i < lstTables->count(); ++i)
                    if (const QListWidgetItem* item = lstTables->item(i); item->isSelected())
                        selected.push_back({item->text(), item->data(Qt::UserRole).toString()});
                bool refresh = false;
                // An empty list is passed as its own flag. refresh is an out value that says
                // whether the list must be read again.
                const bool released =
                    ReleaseLockedTables(core::DataServices(), m_prompter, lstTables->count() == 0, selected, refresh);
                // After a refusal the list shows the holders as they are now; its box said already
                // which group is free.
                if (refresh)
                    ListLockedTables(released);
            }));
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ui::HelpService::open(5030); });
    core::CenterForm(this);
}

void frmUnlockTabs::Open(QWidget* owner)
{
    if (!RequireAdminRight(ui::prompter(), "You do not have authorization to Unlock Database Tables. [ADMIN]"))
        return;
    runModal<frmUnlockTabs>(owner, "frmUnlockTabs", ui::prompter());
}

void frmUnlockTabs::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The activation work runs on the first showing, not on every focus change a message box causes.
    if (m_shown)
        return;
    m_shown = true;
    // Queued with a zero delay, so the work runs after the showing has finished.
    QTimer::singleShot(0, this, core::Guarded("Form_Activate", [this] {
                           CloseOtherWindows(ui::WindowRegistry::instance());
                           ListLockedTables();
                       }));
}

void frmUnlockTabs::ListLockedTables(bool sayNoneLocked)
{
    lstTables->clear();
    // Without a result the list stays empty and the focus is not moved.
    if (const auto tables = admin::ListLockedTables(m_main, m_prompter, sayNoneLocked)) {
        // Each line keeps the holder it shows, so that the release can tell whether it still holds.
        for (const LockedTable& t : *tables)
            (new QListWidgetItem(t.line, lstTables))->setData(Qt::UserRole, t.userId);
        cmdClose->setFocus();
    }
}

// --- frmUserLogStatus --------------------------------------------------------------------------

frmUserLogStatus::frmUserLogStatus(db::Connection& main, ui::Prompter& prompter, QWidget* owner)
    : QDialog(owner), m_main(main), m_prompter(prompter)
{
    fixedDialog(this, "frmUserLogStatus", "Users Log Status");
    lstUsers = new QListWidget(this);
    cmdUnlock = button(this, "cmdUnlock", "&Unlock");
    cmdCancel = button(this, "cmdCancel", "&Cancel");
    auto* heads = new QHBoxLayout;
    for (const char* h : {"User ID", "Log Status", "Lock Mode"}) {
        auto* l = new QLabel(h, this);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        // Over the list's default tab stops.
        l->setFixedWidth(80);
        heads->addWidget(l);
    }
    heads->addStretch();
    heads->setContentsMargins(4, 0, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heads);
    layout->addWidget(lstUsers);
    layout->addLayout(buttonRow({cmdUnlock, cmdCancel}));
    resize(420, 300);
    connect(cmdUnlock, &QPushButton::clicked, this, core::Guarded("cmdUnlock_Click", [this] {
                const QListWidgetItem* item = lstUsers->currentItem();
                // The list is refilled only after a clear succeeds; otherwise the selection is
                // dropped.
                if (item && item->isSelected() && ClearLogonMark(m_main, m_prompter, item->text()))
                    fill();
                else
                    lstUsers->clearSelection();
            }));
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmUserLogStatus::Open(QWidget* owner)
{
    if (!RequireAdminRight(ui::prompter(), QString::fromLatin1(kAdminRefusal)))
        return;
    runModal<frmUserLogStatus>(owner, "frmUserLogStatus", ui::prompter());
}

void frmUserLogStatus::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Every show event refills the list, so showing the window again shows the current log status.
    core::RunGuarded(m_prompter, "Form_Paint", [this] { fill(); });
}

void frmUserLogStatus::fill()
{
    lstUsers->clear();
    lstUsers->addItems(LogStatusLines(m_main));
}

// --- frmAdminOptions ---------------------------------------------------------------------------

frmAdminOptions::frmAdminOptions(QWidget* owner) : QDialog(owner)
{
    fixedDialog(this, "frmAdminOptions", "Administrative Options");
    auto* frame = new QGroupBox("Time Out Option", this);
    optTimeOutOff = new QRadioButton("Turn OFF Time Out", frame);
    optTimeOutOn = new QRadioButton("Turn ON Time Out", frame);
    auto* fl = new QVBoxLayout(frame);
    fl->addWidget(optTimeOutOff);
    fl->addWidget(optTimeOutOn);
    cmdCancel = button(this, "cmdCancel", "&Cancel");
    cmdApply = button(this, "cmdApply", "&Apply");
    auto* row = new QHBoxLayout;
    row->addWidget(cmdCancel);
    row->addStretch();
    row->addWidget(cmdApply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(row);
    (core::coreState().gblnTimeOutOff ? optTimeOutOff : optTimeOutOn)->setChecked(true);
    connect(cmdApply, &QPushButton::clicked, this, [this] {
        // Apply stores the opposite of the On button; Cancel leaves gblnTimeOutOff as it was.
        core::coreState().gblnTimeOutOff = !optTimeOutOn->isChecked();
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    core::CenterForm(this);
}

} // namespace quendle::admin
