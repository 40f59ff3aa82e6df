#include "main/core/LogonState.h"

#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenConnection.h"
#include "platform/db/Recordset.h"
#include "platform/db/RowsAsRead.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QDebug>
#include <functional>

namespace quendle::core {

namespace {

db::Connection& mainConnection()
{
    return db::openConnection(coreState().gconMain, "Quendle");
}

// Runs work in one write transaction that also holds off concurrent sign-ons and exclusive-use
// grants (SQLite: BEGIN IMMEDIATE; PostgreSQL: a self-excluding lock on USERS that readers pass).
template <typename T>
T serialisedOnUsers(db::Connection& c, const std::function<T()>& work)
{
    return db::atomically(c, [&] {
        db::lockTable(c, QStringLiteral("USERS"));
        return work();
    });
}

// Counts this program's grants of the exclusive use: a release kept from before a later grant is
// not that grant's to give back.
quint64& exclusiveUseGrants()
{
    static quint64 grants = 0;
    return grants;
}

} // namespace

QStringList LoadUsers()
{
    db::Recordset rs = db::Recordset::open(mainConnection(), "SELECT NAME, USERID FROM USERS",
                                           {}, db::CursorKind::ForwardOnly);
    QStringList entries;
    for (; !rs.eof(); rs.moveNext())
        entries << rs.text("NAME") + "\t" + rs.text("USERID");
    return entries;
}

QString LoadUsersFailureMessage(int number, const QString& description)
{
    if (number == 3151)
        return "Error Number: 3151---ODBC connect to 'dsnQuendle' failed";
    return "Error loding users. \nError Number: " + QString::number(number) + "\nError Description: " + description;
}

bool LogOnUser(const QString& userId, const ShowMessage& show)
{
    return LogOnUserOn(mainConnection(), userId, show);
}

bool LogOnUserOn(db::Connection& c, const QString& userId, const ShowMessage& show)
{
    enum class Result { SignedOn, AlreadyOn, Exclusive };
    QString holder;
    const Result r = serialisedOnUsers<Result>(c, [&] {
        // Exclusive use taken while this user waited at the logon window keeps them out.
        const QVariant other = c.scalar("SELECT USERID FROM USERS WHERE DBExclusiveUse = -1 AND USERID <> ?", {db::textValue(userId)});
        if (other.isValid()) {
            holder = other.toString();
            return Result::Exclusive;
        }
        const int n = c.execute("UPDATE USERS SET LogonStatus = -1 WHERE USERID = ? AND "
                                "(LogonStatus IS NULL OR LogonStatus <> -1)",
                                {db::textValue(userId)});
        if (n > 0)
            return Result::SignedOn;
        // Nothing marked: either no such user (let in, no mark) or already signed on.
        return c.scalar("SELECT 1 FROM USERS WHERE USERID = ?", {db::textValue(userId)}).isValid() ? Result::AlreadyOn
                                                                                    : Result::SignedOn;
    });
    switch (r) {
    case Result::SignedOn:
        return true;
    case Result::AlreadyOn:
        show("Some one is already logged on as " + userId.toUpper() + ". Please use a different user id.\n" +
                 ClearMarksRemedy(MarkKind::SignOn, userId.toUpper()),
             "Quendle", MessageIcon::Information);
        return false;
    case Result::Exclusive:
        show(exclusiveUseMessage(holder), "Quendle", MessageIcon::Critical);
        return false;
    }
    return false;
}

QString ClearMarksRemedy(MarkKind kind, const QString& userId)
{
    QString command = QStringLiteral("QuendleSetup --clear-marks");
    if (kind == MarkKind::ExclusiveUse)
        return "If that program is no longer running, an administrator can clear the mark with: " + command;
    command += " --sign-ons " + (userId.isEmpty() ? QStringLiteral("USERID") : userId);
    // Clearing a sign-on also releases what that program held locked.
    if (kind == MarkKind::Lock)
        return "If that user's program is no longer running, an administrator can release the lock with: " + command;
    return "If that program is no longer running, an administrator can clear the mark, and the cases and abstracts "
           "it held locked, with: " +
        command;
}

QString ClearSignOnsRemedy(const std::vector<SignedOnUser>& users)
{
    if (users.size() <= 1)
        return ClearMarksRemedy(MarkKind::SignOn, users.empty() ? QString() : users.front().id);
    // One line a user, the refusal's line breaks between them.
    QString text = "If one of those programs is no longer running, an administrator can clear its mark, and the "
                   "cases and abstracts it held locked, with the command for its user:";
    for (const SignedOnUser& user : users)
        text += "\r\n" + user.name.trimmed() + ": QuendleSetup --clear-marks --sign-ons " + user.id;
    return text;
}

void LogOffUser(const QString& userId)
{
    db::Connection& c = mainConnection();
    db::rerunOnWriteConflict(c, dataservices::DataServices::kReleaseTries, [&] {
        c.execute("UPDATE USERS SET LogonStatus = 0 WHERE USERID = ?", {db::textValue(userId)});
    });
}

bool TakeExclusiveUse(const QString& userId)
{
    auto& s = coreState();
    s.gstrLoggedOnUsers.clear();
    s.otherUsersSignedOn.clear();
    const bool granted = TakeExclusiveUseOn(mainConnection(), userId, s.gstrLoggedOnUsers, &s.otherUsersSignedOn);
    if (granted)
        ++exclusiveUseGrants();
    return granted;
}

bool TakeExclusiveUseOn(db::Connection& c, const QString& userId, QString& loggedOnUsers,
                        std::vector<SignedOnUser>* others)
{
    loggedOnUsers.clear();
    if (others)
        others->clear();
    return serialisedOnUsers<bool>(c, [&] {
        db::Recordset on = db::Recordset::open(c, "SELECT USERID, NAME FROM USERS WHERE LogonStatus = -1");
        if (on.recordCount() > 1) {
            // The refusal names the users in the way; the caller is not one of them.
            for (; !on.eof(); on.moveNext()) {
                const QString id = on.text("USERID").trimmed();
                if (id.compare(userId.trimmed(), Qt::CaseInsensitive) == 0)
                    continue;
                loggedOnUsers += "\n" + on.text("NAME");
                if (others)
                    others->push_back({id, on.text("NAME")});
            }
            return false;
        }
        c.execute("UPDATE USERS SET DBExclusiveUse = -1 WHERE USERID = ?", {db::textValue(userId)});
        return true;
    });
}

void ReportReleaseFailed(KeptMark mark, const QString& what, const QString& why, KeptFor keptFor)
{
    const auto notDone = [keptFor](const QString& subject, const QString& done) {
        if (keptFor == KeptFor::LostConnection)
            return subject + ", kept while the connection to the registry database was lost, could not be " + done +
                " when the server answered again.";
        return subject + " could not be " + done + " at once, nor when Quendle tried again later.";
    };
    QString text;
    switch (mark) {
    case KeptMark::ExclusiveUse:
        text = notDone("The exclusive use of the registry database", "given back") +
            "\nExit Quendle to give it back, or an administrator can clear it with: QuendleSetup --clear-marks";
        break;
    case KeptMark::Record:
        text = notDone("The lock on " + what, "released") +
            "\nAn administrator can release it in Administration > Unlock Case/Abstract.";
        break;
    case KeptMark::TableGroup:
        text = notDone("The lock on " + what, "released") +
            "\nAn administrator can release it in Administration > Unlock Tables.";
        break;
    }
    // The server's own words (its error and where it arose) are for the log.
    qWarning().noquote() << text.section('\n', 0, 0) << "The database said:" << why.simplified();
    ui::prompter().msgBox(text, ui::Buttons::OK, ui::Icon::Exclamation, QStringLiteral("Quendle"));
}

void ReleaseExclusiveUse(const QString& userId)
{
    if (userId.isEmpty())
        return;
    const auto release = [userId](db::Connection& c) {
        db::rerunOnWriteConflict(c, dataservices::DataServices::kReleaseTries, [&] {
            c.execute("UPDATE USERS SET DBExclusiveUse = 0 WHERE USERID = ?", {db::textValue(userId)});
        });
    };
    db::Connection& c = mainConnection();
    const bool own = !c.inTransaction();
    try {
        release(c);
    } catch (const AppError& e) {
        const bool lost = db::isConnectionLost(e);
        if (!lost && !(own && db::isWriteConflict(e)))
            throw;
        const KeptFor keptFor = lost ? KeptFor::LostConnection : KeptFor::Refusal;
        c.whenBack("exclusive use " + userId, [release, keptFor, grant = exclusiveUseGrants()](db::Connection& back) {
            if (exclusiveUseGrants() != grant)
                return; // granted again since: the mark is the new grant's
            try {
                release(back);
            } catch (const AppError& failed) {
                if (db::isConnectionLost(failed))
                    throw;
                ReportReleaseFailed(KeptMark::ExclusiveUse, {}, failed.description(), keptFor);
            }
        });
        if (lost)
            throw;
    }
}

void GiveBackMarksAndLocks()
{
    auto& s = coreState();
    const std::function<void()> steps[] = {
        [&] { LogOffUser(s.gstrUserID); },
        [&] { ReleaseExclusiveUse(s.gstrUserID); },
        // Exclusive use is taken under the ID as picked at logon: give that back too.
        [&] {
            if (!s.gstrLogonUserID.isEmpty() && s.gstrLogonUserID != s.gstrUserID)
                ReleaseExclusiveUse(s.gstrLogonUserID);
        },
        [] { DataServices().releaseHeldLocks(); },
        [] { DataServices().releaseLeftLocks(); },
    };
    std::exception_ptr failure;
    for (const auto& step : steps) {
        try {
            step();
        } catch (const AppError& e) {
            if (!failure)
                failure = std::current_exception();
            if (db::isConnectionLost(e))
                break;
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace quendle::core
