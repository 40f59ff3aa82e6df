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
#include <QScopeGuard>
#include <functional>
#include <utility>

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

// While the program ends, the releases that failed are said in the ending's one report instead of
// a box each; the locks it names are those still kept after its last run (DataServices).
struct FailedAtEnding {
    bool exclusiveUse = false; // a release of the exclusive use failed
};
FailedAtEnding* g_failedAtEnding = nullptr;

// Whether one of the IDs is still marked holding the exclusive use (true when that cannot be read).
bool exclusiveUseStays(const QStringList& ids)
{
    try {
        for (const QString& id : ids)
            if (mainConnection()
                    .scalar("SELECT DBExclusiveUse FROM USERS WHERE USERID = ?", {db::textValue(id)})
                    .toInt() == -1)
                return true;
        return false;
    } catch (const AppError&) {
        return true;
    }
}

QString locksRemedy(KeptMark mark)
{
    return mark == KeptMark::TableGroup ? "An administrator can release it in Administration > Unlock Tables."
                                        : "An administrator can release it in Administration > Unlock Case/Abstract.";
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
    if (g_failedAtEnding) {
        if (mark == KeptMark::ExclusiveUse)
            g_failedAtEnding->exclusiveUse = true;
        return;
    }
    ui::prompter().msgBox(text, ui::Buttons::OK, ui::Icon::Exclamation, QStringLiteral("Quendle"));
}

namespace {

void releaseExclusiveUseOn(db::Connection& c, const QString& userId)
{
    db::rerunOnWriteConflict(c, dataservices::DataServices::kReleaseTries, [&] {
        c.execute("UPDATE USERS SET DBExclusiveUse = 0 WHERE USERID = ?", {db::textValue(userId)});
    });
}

// The release kept for the connection's later try (the server's return, the main window's retry,
// the program's end). One whose row another workstation's open transaction still holds stays for
// the next try, nothing said.
void keepExclusiveUseRelease(db::Connection& c, const QString& userId, KeptFor keptFor, quint64 grant)
{
    c.whenBack("exclusive use " + userId, [userId, keptFor, grant](db::Connection& back) {
        if (exclusiveUseGrants() != grant)
            return; // granted again since: the mark is the new grant's
        try {
            releaseExclusiveUseOn(back, userId);
        } catch (const AppError& failed) {
            if (db::isConnectionLost(failed))
                throw;
            if (db::isDatabaseBusy(failed) && back.engine() == db::Engine::PostgreSQL) {
                if (g_failedAtEnding)
                    g_failedAtEnding->exclusiveUse = true;
                keepExclusiveUseRelease(back, userId, keptFor, grant);
                return;
            }
            ReportReleaseFailed(KeptMark::ExclusiveUse, {}, failed.description(), keptFor);
        }
    });
}

} // namespace

void ReleaseExclusiveUse(const QString& userId)
{
    if (userId.isEmpty())
        return;
    db::Connection& c = mainConnection();
    const bool own = !c.inTransaction();
    try {
        releaseExclusiveUseOn(c, userId);
    } catch (const AppError& e) {
        const bool lost = db::isConnectionLost(e);
        if (!lost && !(own && db::isWriteConflict(e)))
            throw;
        keepExclusiveUseRelease(c, userId, lost ? KeptFor::LostConnection : KeptFor::Refusal, exclusiveUseGrants());
        if (lost)
            throw;
    }
}

BriefLockWaits::BriefLockWaits(std::initializer_list<std::shared_ptr<db::Connection>> connections,
                               std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (const auto& c : connections) {
        if (!c)
            continue;
        m_before.push_back({c, c->lockWaitDeadline()});
        if (!m_before.back().deadline)
            c->setLockWaitDeadline(deadline);
    }
}

BriefLockWaits::~BriefLockWaits()
{
    for (const Before& before : m_before)
        if (const auto c = before.connection.lock())
            c->setLockWaitDeadline(before.deadline);
}

EndingLockWaits::EndingLockWaits() : BriefLockWaits({coreState().gconMain}, kEndingLockWait) {}

QStringList GiveBackMarksAndLocks()
{
    auto& s = coreState();
    const EndingLockWaits brief;
    const QString user = s.gstrUserID.trimmed().toUpper();
    FailedAtEnding failed;
    FailedAtEnding* const outer = std::exchange(g_failedAtEnding, &failed);
    const auto restore = qScopeGuard([outer] { g_failedAtEnding = outer; });
    bool lost = false;
    bool signOnFailed = false;
    bool locksFailed = false;
    const auto attempt = [&lost](bool& stepFailed, const std::function<void()>& step) {
        if (lost)
            return; // nothing more reaches the server
        try {
            step();
        } catch (const std::exception& e) {
            const auto* error = dynamic_cast<const AppError*>(&e);
            lost = error && db::isConnectionLost(*error);
            stepFailed = true;
            // What stays is named once, at the end, in the ending's own words; a failure in the
            // program's plain words (the lost connection, another's write holding the row) adds
            // nothing to that, and the server's own words went to the log where it refused.
            if (!error || !db::isPlainFailure(*error))
                qWarning().noquote() << "Quendle: a mark or lock could not be given back:"
                                     << (error ? error->description() : QString::fromLocal8Bit(e.what())).simplified();
        }
    };
    attempt(signOnFailed, [&] { LogOffUser(s.gstrUserID); });
    // Exclusive use is taken under the ID as picked at logon: give that back too.
    QStringList exclusiveIds{s.gstrUserID};
    if (!s.gstrLogonUserID.isEmpty() && s.gstrLogonUserID != s.gstrUserID)
        exclusiveIds << s.gstrLogonUserID;
    for (const QString& id : exclusiveIds)
        attempt(failed.exclusiveUse, [&] { ReleaseExclusiveUse(id); });
    attempt(locksFailed, [] { DataServices().releaseHeldLocks(); });
    // Once more: the locks given up after their box, those kept for a later try (refused just now
    // among them) and what else the connection keeps (an exclusive use refused just now or before).
    attempt(locksFailed, [] { DataServices().releaseGivenUpLocks(); });
    attempt(locksFailed, [] { DataServices().releaseLeftLocks(); });
    attempt(failed.exclusiveUse, [&] {
        if (s.gconMain && s.gconMain->isOpen())
            s.gconMain->retryWorkWhenBack();
    });

    const QString clearUser = "QuendleSetup --clear-marks --sign-ons " + (user.isEmpty() ? "USERID" : user);
    if (lost)
        return {"The connection to the registry database was lost: " + EverythingHeldStays(user)};
    QStringList left;
    if (signOnFailed)
        left << "The sign-on mark of user " + user + " stays. An administrator can clear it with: " + clearUser;
    // Named only where it stays: a release runs at every ending, held or not.
    if (failed.exclusiveUse && exclusiveUseStays(exclusiveIds))
        left << QStringLiteral("The exclusive use of the registry database stays. An administrator can clear it "
                               "with: QuendleSetup --clear-marks");
    // Each lock once, as its last run left it: a later run may have given back one refused before.
    const auto locks = DataServices().locksNotGivenBack();
    for (const auto& lock : locks) {
        const KeptMark mark =
            lock.kind == dataservices::DataServices::LockKind::TableGroup ? KeptMark::TableGroup : KeptMark::Record;
        left << "The lock on " + lock.what + " stays. " + locksRemedy(mark);
    }
    if (locksFailed && locks.isEmpty())
        left << "Locks Quendle held on cases, abstracts or table groups may stay. An administrator can release "
                "them with: " +
                clearUser;
    return left;
}

QString EverythingHeldStays(const QString& userId)
{
    const QString user = userId.trimmed().toUpper();
    return "the sign-on mark of user " + user +
        " stays, with any exclusive use and locks Quendle held. An administrator can clear them with: "
        "QuendleSetup --clear-marks --sign-ons " +
        (user.isEmpty() ? QStringLiteral("USERID") : user);
}

void ReportLeftAtEnding(const QStringList& left)
{
    if (left.isEmpty())
        return;
    const QString user = coreState().gstrUserID.trimmed();
    qWarning().noquote() << "Quendle: the sign-on and exclusive-use marks and the locks that could not be given back "
                            "stay in the registry until an administrator clears them: QuendleSetup --clear-marks "
                            "--sign-ons"
                         << user;
    for (const QString& line : left)
        qWarning().noquote() << "Quendle:" << line;
    // A termination signal's ending opens no window: the standard error says it.
    if (ui::nobodyToAnswer())
        return;
    ui::prompter().msgBox(
        QStringLiteral("Quendle could not give back everything it held in the registry database:\n\n") +
            left.join(QStringLiteral("\n\n")),
        ui::Buttons::OK, ui::Icon::Exclamation, QStringLiteral("Quendle"));
}

} // namespace quendle::core
