/*
 * Runs the user maintenance window as a small state machine and returns an Update for each step.
 * The Update tells the window what to clear, fill or focus; the class never touches widgets
 * itself. A command (cmdAdd, cmdChange, cmdSetCurr) sets m_operation. Entering the password box
 * runs startPassword, which checks the name and ID and reads the stored hash. Each Enter then goes
 * to passwordStep, which advances m_stage until the operation ends in insertUser, writePassword or
 * changeCurrentUser. Writes check the administrator right again and hold the USR table lock
 * through TableLock. Typed passwords and the stored hash stay only until the operation ends, and
 * forgetPasswords wipes them, the destructor included.
 */
#include "main/admin/UserMaintenance.h"

#include "main/admin/AdminAccess.h"
#include "main/core/CoreState.h"
#include "main/core/LogonState.h"
#include "main/core/Rights.h"
#include "main/core/TerminationSignals.h"
#include "main/shell/Startup.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/RowsAsRead.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/security/PasswordHash.h"
#include "platform/ui/Prompter.h"

#include <algorithm>

namespace quendle::admin {

namespace {
// The lock code handed to TableLock for every write to USERS.
const QString kUsr = QStringLiteral("USR");

void wipe(QString& s)
{
    s.fill(u'\0');
    s.clear();
}
} // namespace

QString EntryUserId(const QString& entry)
{
    // The ID is the last three characters of the entry: "SMITH J\tABC" gives "ABC".
    return entry.right(3);
}

QString EntryName(const QString& entry)
{
    // The name is the text before the first tab.
    return entry.section(u'\t', 0, 0);
}

UserMaintenance::UserMaintenance(db::Connection& main, dataservices::DataServices& services, ui::Prompter& prompter)
    : m_main(main), m_services(services), m_prompter(prompter)
{
}

UserMaintenance::~UserMaintenance()
{
    // Wipes any password text still held when the object is destroyed.
    forgetPasswords();
}

QStringList UserMaintenance::entries() const
{
    core::TickActivity();
    QStringList list = core::LoadUsers();
    // Sorted by plain QString comparison. Since each entry starts with the name, the list is in
    // name order, capitals before lower case.
    std::sort(list.begin(), list.end());
    return list;
}

QString UserMaintenance::filterTyped(Box box, const QString& text)
{
    // Typed text is upper-cased, and blanks are removed in every box but the name: "ab c" in the
    // user box becomes "ABC".
    QString out = text.toUpper();
    if (box != Box::Name)
        out.remove(u' ');
    return out;
}

void UserMaintenance::forgetPasswords()
{
    wipe(m_newPassword);
    wipe(m_storedHash);
}

void UserMaintenance::clearEntryFields()
{
    // Stage 0 means no password is awaited.
    m_stage = 0;
    m_title.clear();
    m_prompt.clear();
    forgetPasswords();
}

UserMaintenance::Update UserMaintenance::shutFraPass(Focus focus)
{
    // Back to idle: with operation None, boxEntered refuses until a new command is chosen.
    clearEntryFields();
    m_operation = Operation::None;
    Update u;
    u.clearBoxes = true;
    u.focus = focus;
    return u;
}

void UserMaintenance::checkRight() const
{
    // The window's opener checked the right; a write checks it again for whoever is current now.
    if (!HasAdminRight())
        throw AppError(70, "Quendle", QString::fromLatin1(kAdminRefusal));
}

UserMaintenance::Update UserMaintenance::cmdAdd()
{
    // A new user's name and ID come from the typed boxes, so the focus goes to the name box.
    m_operation = Operation::AddNew;
    clearEntryFields();
    m_title = QStringLiteral("New User");
    Update u;
    u.clearBoxes = true;
    u.focus = Focus::Name;
    return u;
}

UserMaintenance::Update UserMaintenance::startChange(Operation op, const QString& selectedEntry, const QString& title,
                                                     const QString& noSelection, const QString& noSelectionTitle)
{
    // With no selection, the window is reset as after an ended operation, and then the box
    // explains why.
    if (selectedEntry.isEmpty()) {
        Update u = shutFraPass();
        m_prompter.msgBox(noSelection, ui::Buttons::OK, ui::Icon::Critical, noSelectionTitle);
        return u;
    }
    m_operation = op;
    clearEntryFields();
    m_title = title;
    Update u;
    u.clearBoxes = true;
    // Name and ID are taken from the list entry and kept on members, so later checks see the
    // selected user.
    u.name = EntryName(selectedEntry);
    u.userId = EntryUserId(selectedEntry);
    m_name = u.name->trimmed();
    m_userId = *u.userId;
    // Entering the password box (the window moves the focus there) starts the entry.
    u.focus = Focus::Password;
    return u;
}

UserMaintenance::Update UserMaintenance::cmdChange(const QString& selectedEntry)
{
    return startChange(Operation::ChangePassword, selectedEntry, QStringLiteral("Change Password"),
                       QStringLiteral("please first select a user from the list below first."),
                       QStringLiteral("Change Password"));
}

UserMaintenance::Update UserMaintenance::cmdSetCurr(const QString& selectedEntry)
{
    return startChange(Operation::ChangeCurrentUser, selectedEntry, QStringLiteral("Change Current User"),
                       QStringLiteral("please first select a user from list."), QStringLiteral("Change Current User"));
}

UserMaintenance::Update UserMaintenance::boxEntered(Box box, const QString& nameText, const QString& userText)
{
    if (m_operation == Operation::None) {
        m_prompter.msgBox(
            QStringLiteral("Please select one of the three operations (Add New, Change Password, or Change Current User) first."),
            ui::Buttons::OK, ui::Icon::Critical);
        Update u;
        u.focus = Focus::Close;
        return u;
    }
    // Entering the user box checks m_name as last set by startChange or startPassword. A name
    // under 5 characters sends the focus back to the name box.
    if (box == Box::User && m_name.size() < 5) {
        m_prompter.msgBox(QStringLiteral("User name must be at least 5 characters long."), ui::Buttons::OK,
                          ui::Icon::Critical);
        Update u;
        u.focus = Focus::Name;
        return u;
    }
    // Only entering the password box starts anything; any other box gets an empty Update.
    if (box == Box::Password)
        return startPassword(nameText, userText);
    return {};
}

UserMaintenance::Update UserMaintenance::startPassword(const QString& nameText, const QString& userText)
{
    // Every entry into the password box restarts at stage 0, dropping anything typed before.
    forgetPasswords();
    m_stage = 0;
    Update u;
    m_name = nameText.trimmed();
    if (m_name.size() < 5) {
        m_prompter.msgBox(QStringLiteral("User name must be at least 5 characters long."), ui::Buttons::OK,
                          ui::Icon::Critical);
        u.focus = Focus::Name;
        return u;
    }
    m_userId = userText;
    if (m_userId.size() < 3) {
        m_prompter.msgBox(QStringLiteral("User ID must be at least 3 characters long."), ui::Buttons::OK,
                          ui::Icon::Critical);
        u.focus = Focus::User;
        return u;
    }
    core::TickActivity();
    // found is judged by validity, so a row whose PASSWORD is null still counts as found and keeps
    // an empty hash below.
    const QVariant stored = m_main.scalar("SELECT PASSWORD FROM USERS WHERE USERID = ?", {m_userId});
    const bool found = stored.isValid();
    if (m_operation == Operation::AddNew) {
        if (found) {
            m_prompter.msgBox(m_userId + " is already in use.  Duplication is not allowed.");
            // The ID box is cleared so that another ID can be typed.
            u.userId = QString();
            u.focus = Focus::User;
            return u;
        }
        m_prompt = QStringLiteral("Enter Password");
        // Stage 1 awaits the first password.
        m_stage = 1;
        return u;
    }
    if (!found) {
        m_prompter.msgBox(m_userId + " not found.");
        // An unknown ID for a change or a log-on ends the operation.
        return shutFraPass();
    }
    m_prompt = m_operation == Operation::ChangePassword ? QStringLiteral("Enter Old Password")
                                                        : QStringLiteral("Enter Password");
    m_stage = 1;
    // The hash is kept for passwordMatches and for the conditional updates, which write only over
    // this value.
    m_storedHash = stored.isNull() ? QString() : stored.toString();
    return u;
}

bool UserMaintenance::passwordMatches(const QString& typed)
{
    // Both a match and a match that needs rehashing count; only Mismatch refuses.
    return security::verifyPassword(typed, m_storedHash) != security::PasswordCheck::Mismatch;
}

UserMaintenance::Update UserMaintenance::passwordStep(const QString& typed)
{
    // retype clears the password box and keeps the focus there for the next Enter.
    Update retype;
    retype.clearPassword = true;
    retype.focus = Focus::Password;
    // Normalisation comes before length checks and comparisons, so the form compared is the form
    // hashed.
    const QString pw = security::normalizedPassword(typed);
    const auto tooShort = [&] {
        const ui::Answer a = m_prompter.msgBox(QStringLiteral("Password must be at least 4 characters long.\nDo you wish to continue?"),
                                               ui::Buttons::YesNo, ui::Icon::Question);
        // Yes keeps the stage, so the same step is typed again; No ends the operation.
        return a == ui::Answer::Yes ? retype : shutFraPass(Focus::Close);
    };
    const auto notConfirmed = [&](Focus focus) {
        m_prompter.msgBox(QStringLiteral("Password is not confirmed. Operation terminated."), ui::Buttons::OK,
                          ui::Icon::Critical, QStringLiteral("Password Mismatch"));
        return shutFraPass(focus);
    };
    // Add new has stage 1 for the password and 2 for the confirmation. Change password has 1 for
    // the old, 2 for the new and 3 for the confirmation; change current user has only 1. For a
    // change, "abc" at stage 2 is too short, "abcd" moves to stage 3, and "abcd" again calls
    // writePassword.
    switch (m_operation) {
    case Operation::AddNew:
        if (m_stage == 1) {
            if (pw.size() < 4)
                return tooShort();
            m_newPassword = pw;
            m_prompt = QStringLiteral("Confirm Password");
            m_stage = 2;
            return retype;
        }
        if (m_stage == 2)
            return pw == m_newPassword ? insertUser() : notConfirmed(Focus::Unchanged);
        break;
    case Operation::ChangePassword:
        if (m_stage == 1) {
            if (!passwordMatches(pw)) {
                const ui::Answer a = m_prompter.msgBox(QStringLiteral("Password is invalid.\nDo you wish to try again?"),
                                                       ui::Buttons::YesNo, ui::Icon::Question);
                return a == ui::Answer::Yes ? retype : shutFraPass(Focus::Close);
            }
            m_prompt = QStringLiteral("Enter New Password");
            m_stage = 2;
            return retype;
        }
        if (m_stage == 2) {
            if (pw.size() < 4)
                return tooShort();
            m_newPassword = pw;
            m_prompt = QStringLiteral("Confirm Password");
            m_stage = 3;
            return retype;
        }
        if (m_stage == 3)
            return pw == m_newPassword ? writePassword() : notConfirmed(Focus::Close);
        break;
    case Operation::ChangeCurrentUser:
        if (m_stage == 1)
            return passwordMatches(pw) ? changeCurrentUser(pw) : notConfirmed(Focus::Unchanged);
        break;
    case Operation::None:
        break;
    }
    // Any other stage, or no operation, gives an empty Update.
    return {};
}

UserMaintenance::Update UserMaintenance::insertUser()
{
    checkRight();
    // checkRight throws before anything is hashed or written.
    const QString hash = security::hashPassword(m_newPassword);
    bool taken = false;
    {
        TableLock lock(m_services, kUsr);
        if (!lock.granted())
            return {}; // the confirmation stays in the box: Enter tries again
        core::TickActivity();
        db::atomically(m_main, [&] {
            // Another workstation may have added the ID since the password box found it free; from
            // here on none adds it until this insert ends.
            db::lockTable(m_main, QStringLiteral("USERS"));
            // Checked again inside the transaction after lockTable, so a row added meanwhile is
            // seen before the insert.
            taken = m_main.scalar("SELECT 1 FROM USERS WHERE USERID = ?", {m_userId}).isValid();
            if (!taken)
                m_main.execute("INSERT INTO USERS (USERID, NAME, PASSWORD, ADMIN, EDITOR, VIEWER, LINKER, TABLEEDITOR) "
                               "VALUES (?, ?, ?, 0, 0, -1, 0, 0)",
                               {m_userId, m_name, hash});
        });
    }
    // Stage 0 and an emptied ID box make the user type a new ID and then the password again.
    if (taken) {
        // As when the ID is found taken on entering the password box: another ID, then the password again.
        m_prompter.msgBox(m_userId + " is already in use.  Duplication is not allowed.");
        forgetPasswords();
        m_stage = 0;
        m_prompt.clear();
        Update u;
        u.clearPassword = true;
        u.userId = QString();
        u.focus = Focus::User;
        // The list shows whom the ID was given to meanwhile.
        const QVariant holder = m_main.scalar("SELECT NAME FROM USERS WHERE USERID = ?", {m_userId});
        if (holder.isValid())
            u.addEntry = holder.toString() + "\t" + m_userId;
        return u;
    }
    // The entry is built in the "name, tab, ID" form that EntryName and EntryUserId read back.
    const QString entry = m_name + "\t" + m_userId;
    Update u = shutFraPass(Focus::Close);
    u.addEntry = entry;
    return u;
}

UserMaintenance::Update UserMaintenance::writePassword()
{
    checkRight();
    const QString hash = security::hashPassword(m_newPassword);
    bool written = false;
    bool found = true;
    {
        TableLock lock(m_services, kUsr);
        if (!lock.granted())
            return {};
        core::TickActivity();
        // Only over the password the old one was checked against: one another user set since (an
        // administrator's reset) stays.
        written = m_main.execute("UPDATE USERS SET PASSWORD = ? WHERE USERID = ? AND PASSWORD = ?",
                                 {hash, m_userId, m_storedHash}) > 0;
        // Zero rows updated means the user is gone or the password differs from m_storedHash; this
        // select tells the two apart.
        if (!written)
            found = m_main.scalar("SELECT 1 FROM USERS WHERE USERID = ?", {m_userId}).isValid();
    }
    const QString title = QStringLiteral("Change Password");
    if (!found) {
        // Deleted on another workstation since the entry started.
        m_prompter.msgBox("Unable to locate user ID " + m_userId, ui::Buttons::OK, ui::Icon::Critical, title);
    } else if (!written) {
        m_prompter.msgBox("The password of user " + m_userId +
                              " has been changed by another user since the old password was checked.\n"
                              "Nothing was saved.",
                          ui::Buttons::OK, ui::Icon::Critical, title);
    } else {
        m_prompter.msgBox(QStringLiteral("Password is successfully changed."));
    }
    // Every outcome ends the operation.
    return shutFraPass(Focus::Close);
}

UserMaintenance::Update UserMaintenance::changeCurrentUser(const QString& typed)
{
    const QString id = m_userId;
    // The new form only over the value checked: a password another user set since stays.
    if (security::verifyPassword(typed, m_storedHash) == security::PasswordCheck::MatchNeedsRehash)
        m_main.execute("UPDATE USERS SET PASSWORD = ? WHERE USERID = ? AND PASSWORD = ?",
                       {security::hashPassword(typed), id, m_storedHash});
    // LogOnUser's messages are shown as information boxes with OK, through this object's prompter.
    const bool on = core::LogOnUser(id, [this](const QString& text, const QString& title, core::MessageIcon) {
        m_prompter.msgBox(text, ui::Buttons::OK, ui::Icon::Information, title);
    });
    Update u = shutFraPass(Focus::Close);
    // gstrUserID and the window's current user change only when the log-on succeeded; the
    // operation ends either way.
    if (on) {
        core::coreState().gstrUserID = id;
        u.currentUser = id;
    }
    return u;
}

UserMaintenance::Update UserMaintenance::cmdDelete(const QString& selectedEntry)
{
    // Delete first abandons any operation in progress.
    m_operation = Operation::None;
    clearEntryFields();
    Update u;
    u.clearBoxes = true;
    const QString title = QStringLiteral("Delete User");
    if (selectedEntry.isEmpty()) {
        m_prompter.msgBox(QStringLiteral("please first select a user from list."), ui::Buttons::OK, ui::Icon::Critical,
                          title);
        return u;
    }
    const QString id = EntryUserId(selectedEntry);
    // The ID is compared case-sensitively with the current user's ID.
    if (id == core::coreState().gstrUserID) {
        m_prompter.msgBox(QStringLiteral("You are trying to delete yourself.  Please change current user to someone else first."),
                          ui::Buttons::OK, ui::Icon::Critical, title);
        return u;
    }
    if (m_prompter.msgBox("Are you sure you want to delete user " + EntryName(selectedEntry), ui::Buttons::YesNo,
                          ui::Icon::Information, title) != ui::Answer::Yes)
        return u;
    // The right is checked after the confirmation and before any read.
    checkRight();
    // The user as the list shows them: an ID another administrator gave to someone else since is
    // not theirs to delete.
    const db::RowsAsRead listed(QStringLiteral("SELECT USERID, COALESCE(NAME, '') FROM USERS WHERE USERID = ?"),
                                {id}, {{id, EntryName(selectedEntry)}});
    db::RowsAsRead::Now now = db::RowsAsRead::Now::AsRead;
    {
        TableLock lock(m_services, kUsr);
        // If the lock is refused, the Update clears the boxes and the entry stays in the list.
        if (!lock.granted())
            return u;
        core::TickActivity();
        now = listed.writeOver(m_main, [&] { m_main.execute("DELETE FROM USERS WHERE USERID = ?", {id}); });
    }
    switch (now) {
    case db::RowsAsRead::Now::AsRead:
        break;
    case db::RowsAsRead::Now::Gone:
        m_prompter.msgBox("Unable to locate user ID " + id, ui::Buttons::OK, ui::Icon::Critical, title);
        break;
    case db::RowsAsRead::Now::Changed: {
        // The list shows the user as they are now.
        const QString name = m_main.scalar("SELECT NAME FROM USERS WHERE USERID = ?", {id}).toString();
        m_prompter.msgBox("The user of ID " + id + " has been changed by another user since the list was shown: it is now " +
                              name + ".\nNothing was deleted.",
                          ui::Buttons::OK, ui::Icon::Critical, title);
        // Adds the user's current entry, and the stale one is removed below.
        u.addEntry = name + "\t" + id;
        break;
    }
    }
    // Deleted, or deleted or changed by another user: the entry as listed is no longer there.
    u.removeEntry = selectedEntry;
    return u;
}

UserMaintenance::CloseAnswer UserMaintenance::closeRequested()
{
    // The question is asked only when the current user is the setup user, compared trimmed and
    // ignoring case.
    if (core::coreState().gstrUserID.trimmed().compare(core::SetupUserId(), Qt::CaseInsensitive) != 0)
        return CloseAnswer::Close;
    // The program ends already (the inactivity log-out, a termination signal): nothing is left to
    // decide, and the window goes with the others.
    if (core::ProgramEnding())
        return CloseAnswer::Close;
    const ui::Answer a = m_prompter.msgBox(
        QStringLiteral("You must call IncrTimOutCtr: set an existing userid for identification purpose.\nDo you wish to end Quendle?"),
        ui::Buttons::YesNo, ui::Icon::Question, QStringLiteral("Select User ID"));
    // No keeps the window open.
    return a == ui::Answer::Yes ? CloseAnswer::EndProgram : CloseAnswer::Stay;
}

} // namespace quendle::admin
