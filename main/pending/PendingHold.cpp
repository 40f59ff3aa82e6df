#include "main/pending/PendingHold.h"

#include "main/pending/PendingList.h"
#include "main/records/AbstractServices.h"
#include "platform/db/Connection.h"

#include <QSqlQuery>

namespace quendle::pending {

QStringList LoadHoldUsers(db::Connection& main)
{
    QStringList lines;
    auto q = main.exec(QStringLiteral("SELECT userid, name FROM users"));
    while (q.next())
        lines << q.value(0).toString() + '\t' + q.value(1).toString();
    return lines;
}

QString HoldUserOfLine(const QString& line)
{
    return line.section('\t', 0, 0);
}

void HoldAbstract(std::int64_t absRefId, const QString& userId, PendingListModel* list, int row)
{
    if (userId.isEmpty())
        return;
    records::SetHeldFor(absRefId, userId);
    if (!list)
        return;
    const int column = list->columnHeaded(QStringLiteral("HeldFor"));
    if (column >= 0)
        list->setCell(row, column, userId);
}

} // namespace quendle::pending
