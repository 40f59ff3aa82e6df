#pragma once

#include "platform/db/Connection.h"
#include "platform/db/testkit/LockWaits.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "platform/db/testkit/TransactionOnAThread.h"

#include <QString>
#include <QVariantList>

namespace quendle::db::testkit {

// PostgreSQL: another workstation's write under way, on a thread and connection of its own: its
// statement has run when the constructor returns (its rows locked, its change not yet seen by
// others), and it commits once the server session waiter is seen waiting for a lock. A statement of
// waiter's that began meanwhile meets a change committed after it began: on a serializable server,
// a serialization failure. finish() waits for its end: empty when waiter waited and the write
// committed, else what went wrong.
class CommitWhenWaitedOn : public TransactionOnAThread {
public:
    CommitWhenWaitedOn(const QString& connectionString, QString sql, QVariantList params, qint64 waiter)
        : TransactionOnAThread([connectionString, sql = std::move(sql), params = std::move(params),
                                waiter](const std::function<void()>& started) {
              auto watcher = connectAsAnotherProgram(connectionString);
              auto c = connectAsAnotherProgram(connectionString);
              c->beginTrans();
              c->execute(sql, params);
              started();
              QString failure;
              if (!waitsForALock(*watcher, waiter))
                  failure = QStringLiteral("the other session never waited for the rows");
              c->commitTrans();
              return failure;
          })
    {
    }
};

} // namespace quendle::db::testkit
