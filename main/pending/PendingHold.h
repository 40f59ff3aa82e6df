#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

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
// Stores the holder of the abstract being worked (none: nothing changes) and shows it in the
// list's "HeldFor" column of that row when the list has one.
void HoldAbstract(std::int64_t absRefId, const QString& userId, PendingListModel* list, int row);

} // namespace quendle::pending
