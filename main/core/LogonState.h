#pragma once

#include "main/core/Connections.h"
#include "main/core/CoreState.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace quendle::db {
class Connection;
}

namespace quendle::core {

// The entries of the logon window's user list, "NAME<tab>USERID", in the table's order.
// Throws AppError when the users cannot be read (the window shows LoadUsersFailureMessage and
// ends the program).
QStringList LoadUsers();
QString LoadUsersFailureMessage(int number, const QString& description);

// Marks the user signed on. False (after a message) when the ID is already signed on, or when
// another user holds the database for exclusive use. An ID without a USERS row is let in
// without a mark. Checking and marking happen in one write, so two workstations cannot both
// sign on under one ID.
bool LogOnUser(const QString& userId, const ShowMessage& show);
// Clears the user's sign-on mark; refused for another's write at the same moment, it runs again in
// a new transaction.
void LogOffUser(const QString& userId);

// Grants exclusive use when at most one user is signed on, marking the caller's row; counting
// and marking run in one write transaction, serialised against sign-ons. When refused,
// gstrLoggedOnUsers lists the other signed-on users (not userId), each after a line break, and
// otherUsersSignedOn holds them with their IDs.
bool TakeExclusiveUse(const QString& userId);
// A release the lost connection prevented is given back by the first statement that reaches the
// server again (and by Exit); the loss is still raised. One the server refuses for another's write
// at the same moment runs again in a new transaction; one it still refuses is kept the same way,
// given back by the main window's retry (and by Exit), with nothing said unless that fails too.
void ReleaseExclusiveUse(const QString& userId);

// What the program gives back at any ending, before the main connection closes: the user's sign-on
// mark, the exclusive use (also under the ID as picked at logon), every lock a window or a piece of
// work still holds, and once more every release kept on the connection for a later try (the lost
// connection's, or one the server refused) or given up after its box. Each is tried even when an
// earlier one fails, but for a server out of reach: then nothing more can be given back. Returns
// what stays in the registry once the last run is over, one text naming each mark or lock once with
// its remedy; empty when everything was given back. A release failure is not reported in a box of
// its own meanwhile.
QStringList GiveBackMarksAndLocks();
// PostgreSQL: while it lives, the statements of the connections given wait for a row or a table
// another workstation's open transaction holds no longer than wait in all, counted from its start
// (or from an earlier one's, still living), where a statement waits 20 seconds elsewhere; later ones
// wait for nothing held. The wait of before comes back at its end; a connection may close meanwhile.
class BriefLockWaits {
public:
    BriefLockWaits(std::initializer_list<std::shared_ptr<db::Connection>> connections, std::chrono::milliseconds wait);
    ~BriefLockWaits();
    BriefLockWaits(const BriefLockWaits&) = delete;
    BriefLockWaits& operator=(const BriefLockWaits&) = delete;

private:
    struct Before {
        std::weak_ptr<db::Connection> connection;
        std::optional<std::chrono::steady_clock::time_point> deadline;
    };
    std::vector<Before> m_before;
};
// How long an ending's releases wait in all for rows another workstation holds. A mark or lock not
// given back so stays, named with its remedy.
inline constexpr std::chrono::milliseconds kEndingLockWait{2000};
// The main connection's waits while an ending gives back what the program holds
// (GiveBackMarksAndLocks holds one), once every window has closed with its questions and saves.
class EndingLockWaits : public BriefLockWaits {
public:
    EndingLockWaits();
};
// What an ending that could give nothing back leaves, with its remedy: "the sign-on mark of user X
// stays, with any exclusive use and locks ...".
QString EverythingHeldStays(const QString& userId);
// Says once what an ending left in the registry (GiveBackMarksAndLocks): on the standard error, with
// the command that clears it, and in one box when somebody is there to read it.
void ReportLeftAtEnding(const QStringList& left);

// The last sentence of every refusal caused by a mark: a mark left by a program that ended
// without closing is cleared with QuendleSetup --clear-marks, a sign-on mark with --sign-ons and
// the user's ID (USERID when no one user is meant), which also releases the user's case and
// abstract locks (Lock: the refusal of a case or abstract another user holds).
enum class MarkKind { ExclusiveUse, SignOn, Lock };
QString ClearMarksRemedy(MarkKind kind, const QString& userId = {});
// The last sentence of the exclusive-use refusal: the sign-on marks of the users it lists, each
// cleared by its own ID.
QString ClearSignOnsRemedy(const std::vector<SignedOnUser>& users);
// Said once when a lock (what: "case 55", "table group ABS") or the exclusive use that the program
// kept while the connection was lost, or after the server refused its release, could not be given
// back on the later try: in plain words, with the remedy; why, the database's own text, goes to
// the log.
enum class KeptMark { Record, TableGroup, ExclusiveUse };
enum class KeptFor { LostConnection, Refusal };
void ReportReleaseFailed(KeptMark mark, const QString& what, const QString& why, KeptFor keptFor);

// The same on a given connection (another workstation's, in tests).
bool LogOnUserOn(db::Connection& connection, const QString& userId, const ShowMessage& show);
bool TakeExclusiveUseOn(db::Connection& connection, const QString& userId, QString& loggedOnUsers,
                        std::vector<SignedOnUser>* others = nullptr);

} // namespace quendle::core
