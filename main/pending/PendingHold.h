#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace quendle::db {
class Connection;
}

namespace quendle::pending {

class PendingListModel;

// The holding of a pending abstract for a user ("Suspend Abstract").

// "SELECT userid, name FROM users" as list lines: user ID, tab, name, in the database's order.
QStringList LoadHoldUsers(db::Connection& main);
// The user ID of a list line: its text before the first tab.
QString HoldUserOfLine(const QString& line);
// The holder in the list's "HeldFor" column of the row, when the list has one.
void ShowHolder(PendingListModel* list, int row, const QString& holder);
// For whom the abstract is held as stored now (empty: nobody).
QString HolderOnFile(db::Connection& main, std::int64_t absRefId);
// Stores the holder of the abstract being worked (none: nothing changes), only over the holder the
// window shows (asShown): in the transaction that writes, the abstract is held, still pending, and
// its holder read again, locked. nullopt when written. Otherwise another user changed the holder
// since: nothing was written and the answer is the holder on file. The row shows the holder on file
// either way. An abstract another user holds, has disposed of or deleted raises RecordUnavailable,
// nothing written.
std::optional<QString> HoldAbstract(std::int64_t absRefId, const QString& userId, const QString& asShown,
                                    PendingListModel* list, int row);
// The refusal of a hold over another user's change of the holder: what is on file, what was not done.
QString HolderChangedText(std::int64_t absRefId, const QString& onFile, const QString& userId);

} // namespace quendle::pending
