#include "main/pending/PendingHold.h"

#include "main/pending/PendingList.h"
#include "main/records/AbstractServices.h"
#include "main/records/CaseLog.h"
#include "main/records/WriteHold.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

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

void ShowHolder(PendingListModel* list, int row, const QString& holder)
{
    if (!list)
        return;
    const int column = list->columnHeaded(QStringLiteral("HeldFor"));
    if (column >= 0)
        list->setCell(row, column, holder);
}

QString HolderOnFile(db::Connection& main, std::int64_t absRefId)
{
    return main.scalar(QStringLiteral("SELECT HeldFor FROM ABSTRACTS WHERE AbsRefID = ?"), {qint64(absRefId)})
        .toString()
        .trimmed();
}

std::optional<QString> HoldAbstract(std::int64_t absRefId, const QString& userId, const QString& asShown,
                                    PendingListModel* list, int row)
{
    if (userId.isEmpty())
        return std::nullopt;
    // The window's lock (taken again when an administrator gave it back, to stay the window's), or
    // one taken for the write when the engine run let it go, given back once the write is done;
    // checked again inside the transaction that writes.
    records::WriteHold hold;
    hold.pendingAbstract(absRefId);
    const std::optional<QString> onFile = db::atomically(records::mainConnection(), [&] {
        hold.pendingAbstract(absRefId);
        return records::SetHeldFor(absRefId, userId, asShown);
    });
    ShowHolder(list, row, onFile.value_or(userId));
    return onFile;
}

QString HolderChangedText(std::int64_t absRefId, const QString& onFile, const QString& userId)
{
    return QStringLiteral("Another user has changed for whom abstract ID %1 is held since it was shown: it is now "
                          "held for %2.\nIt was not held for %3. Choose Suspend Abstract again to hold it for %3 all "
                          "the same.")
        .arg(absRefId)
        .arg(onFile.isEmpty() ? QStringLiteral("nobody") : onFile, userId);
}

} // namespace quendle::pending
