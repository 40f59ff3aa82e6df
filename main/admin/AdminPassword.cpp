/*
 * Holds the administrator's password window's logic, without its widgets. checkPassword compares
 * what is typed with the stored hash. It admits the set-up user by setting gblnAdminVerified; any
 * other user found in USERS gets ADMIN set to -1 under the "USR" table lock. A change is a
 * three-step state machine in m_step: 1 old password, 2 new, 3 confirm. openChangePage must move
 * the object to step 1 first, because the constructor leaves it at 0, where changeStep does
 * nothing. checkOld remembers the stored value it matched, and the final write goes only over that
 * value.
 */
#include "main/admin/AdminPassword.h"

#include "main/admin/AdminAccess.h"
#include "main/core/CoreState.h"
#include "main/core/Rights.h"
#include "main/shell/MainLoad.h"
#include "main/shell/Startup.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/security/PasswordHash.h"
#include "platform/ui/Prompter.h"

namespace quendle::admin {

namespace {
const QString kTitle = QStringLiteral("Administrator Password");
}

AdminPassword::AdminPassword(db::Connection& main, dataservices::DataServices& services, ui::Prompter& prompter)
    : m_main(main), m_services(services), m_prompter(prompter)
{
    // Cleared on every load, so frmAdmin::Open reports only a verification made during this
    // showing.
    adminState().gblnAdminVerified = false;
    core::TickActivity();
}

AdminPassword::~AdminPassword()
{
    // Whatever the outcome of the change, the pending new password and the checked value are wiped
    // with the object.
    forgetChange();
}

void AdminPassword::forgetChange()
{
    // Each string is overwritten with NULs, then emptied.
    for (QString* s : {&m_newPassword, &m_checked}) {
        s->fill(u'\0');
        s->clear();
    }
}

bool AdminPassword::matches(const QString& typed)
{
    // Read at every check, so that a change made on another workstation counts at once.
    return core::VerifyAdminPassword(m_main, typed);
}

bool AdminPassword::checkOld(const QString& typed)
{
    core::TickActivity();
    // A missing row or NULL gives an invalid or null variant, and then an empty string is passed
    // to the check.
    const QVariant stored = m_main.scalar("SELECT ADMINPASS FROM ADMINPASS");
    const QString text = stored.isValid() && !stored.isNull() ? stored.toString() : QString();
    // Only Mismatch refuses. Any other outcome counts as a match, and MatchNeedsRehash also asks
    // for the stored form to be renewed.
    const security::PasswordCheck check = security::verifyPassword(typed, text);
    if (check == security::PasswordCheck::Mismatch)
        return false;
    // Kept before any rehash, so a failed rehash write still leaves the value that is actually
    // stored.
    m_checked = text;
    if (check == security::PasswordCheck::MatchNeedsRehash) {
        // Stored in the current form as any check does, unless another user changed it meanwhile.
        const QString rehashed = security::hashPassword(typed);
        // When the rehash is written, m_checked follows it. Otherwise step 3's WHERE would look
        // for the old form, match 0 rows and wrongly report ChangedMeanwhile.
        if (m_main.execute("UPDATE ADMINPASS SET ADMINPASS = ? WHERE ADMINPASS = ?", {rehashed, text}) > 0)
            m_checked = rehashed;
    }
    return true;
}

AdminPassword::Check AdminPassword::checkPassword(const QString& typed)
{
    // On a wrong password the caller has already emptied the box, so the user simply types again.
    if (!matches(typed)) {
        m_prompter.msgBox(QStringLiteral("Invalid Password."), ui::Buttons::OK, ui::Icon::Critical, kTitle);
        return Check::Invalid;
    }
    const QString user = core::coreState().gstrUserID.trimmed();
    // The set-up user has no USERS row to mark: the flag alone admits it.
    if (user.compare(core::SetupUserId(), Qt::CaseInsensitive) == 0) {
        adminState().gblnAdminVerified = true;
        return Check::SetupVerified;
    }
    core::TickActivity();
    // The user is looked for before the lock, so a missing user is reported without taking the
    // "USR" group.
    if (m_main.count("SELECT 1 FROM USERS WHERE USERID = ?", {user}) == 0) {
        m_prompter.msgBox("Unable to locate user ID '" + user + "'", ui::Buttons::OK, ui::Icon::Critical, kTitle);
        return Check::UserMissing;
    }
    bool granted = false;
    {
        // The lock's scope ends at the closing brace, so the group is released before any message
        // box waits for the user.
        TableLock lock(m_services, QStringLiteral("USR"));
        // Nothing is written and the verified flag stays false.
        if (!lock.granted())
            return Check::LockRefused;
        // The user may have been deleted on another workstation since they were found.
        granted = m_main.execute("UPDATE USERS SET ADMIN = -1 WHERE USERID = ?", {user}) > 0;
    }
    if (!granted) {
        m_prompter.msgBox("Unable to locate user ID '" + user + "'", ui::Buttons::OK, ui::Icon::Critical, kTitle);
        return Check::UserMissing;
    }
    adminState().gblnAdminVerified = true;
    m_prompter.msgBox(user + " Set at administration level.", ui::Buttons::OK, ui::Icon::Information, kTitle);
    return Check::Granted;
}

bool AdminPassword::openChangePage()
{
    // Only the stored ADMIN right is asked, not gblnAdminVerified.
    if (!core::HoldsRight(core::coreState().gstrUserID, core::kAdmin)) {
        m_prompter.msgBox(QStringLiteral("You do not have authorization to Change Administrator's Password facility. [ADMIN]"),
                          ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Access Denied"));
        return false;
    }
    m_prompt = QStringLiteral("Enter Old Password");
    // Step 1 is what lets changeStep begin; before it, m_step is 0 and changeStep returns Nothing.
    m_step = 1;
    return true;
}

AdminPassword::Change AdminPassword::changeStep(const QString& typed)
{
    switch (m_step) {
    case 1:
        if (!checkOld(typed)) {
            m_prompter.msgBox(QStringLiteral("Invalid Password."), ui::Buttons::OK, ui::Icon::Critical, kTitle);
            return Change::Invalid;
        }
        m_step = 2;
        m_prompt = QStringLiteral("Enter New Password");
        return Change::Next;
    case 2: {
        // Both the new password and its confirmation go through the same normalisation, so they
        // are compared in one form.
        const QString pw = security::normalizedPassword(typed);
        // A blank administrator's password would let anyone in.
        if (pw.isEmpty()) {
            m_prompter.msgBox(QStringLiteral("The administrator's password may not be empty."), ui::Buttons::OK,
                              ui::Icon::Critical, kTitle);
            return Change::Refused;
        }
        m_newPassword = pw;
        m_step = 3;
        m_prompt = QStringLiteral("Confirm New Password");
        return Change::Next;
    }
    case 3: {
        // On a mismatch only the new password is asked again: m_checked is kept, so the old
        // password stands checked.
        if (security::normalizedPassword(typed) != m_newPassword) {
            m_prompter.msgBox(QStringLiteral("Password not confirmed.  Try again."), ui::Buttons::OK, ui::Icon::Critical,
                              kTitle);
            m_newPassword.fill(u'\0');
            m_newPassword.clear();
            m_step = 2;
            m_prompt = QStringLiteral("Enter New Password");
            return Change::Mismatch;
        }
        // Checked again just before writing, so a right removed since the page opened still stops
        // the write.
        if (!core::HoldsRight(core::coreState().gstrUserID, core::kAdmin))
            throw AppError(70, "Quendle", "You do not have authorization to Change Administrator's Password facility. [ADMIN]");
        // Hashed before the lock is taken, which keeps the lock's hold short.
        const QString hash = security::hashPassword(m_newPassword);
        bool written = false;
        {
            TableLock lock(m_services, QStringLiteral("ADM"));
            // Step 3 and m_newPassword are kept, so Enter with the same confirmation tries the
            // write again.
            if (!lock.granted())
                return Change::LockRefused;
            core::TickActivity();
            // Only over the password the old one was checked against: one another user set since stays.
            written = m_main.execute("UPDATE ADMINPASS SET ADMINPASS = ? WHERE ADMINPASS = ?", {hash, m_checked}) > 0;
        }
        // Written or not, the change is wiped and starts again at the old password.
        forgetChange();
        m_step = 1;
        m_prompt = QStringLiteral("Enter Old Password");
        if (!written) {
            m_prompter.msgBox(QStringLiteral("The administrator's password has been changed by another user since the "
                                             "old password was checked.\nNothing was saved."),
                              ui::Buttons::OK, ui::Icon::Critical, kTitle);
            return Change::ChangedMeanwhile;
        }
        m_prompter.msgBox(QStringLiteral("New password is confirmed."), ui::Buttons::OK, ui::Icon::Information, kTitle);
        return Change::Changed;
    }
    // Reached at step 0, before openChangePage has run.
    default:
        return Change::Nothing;
    }
}

} // namespace quendle::admin
