#pragma once

#include "platform/db/Connection.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "platform/db/testkit/TransactionOnAThread.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <thread>

namespace quendle::core::testing {

// Another program's transaction under way while the program acts, on a thread of its own: its first
// statements have run when the constructor returns (their rows locked, their changes not yet seen
// by others); after hold its later statements run and it commits. The object's end waits for it;
// finish() says what the server refused it, empty when it committed.
class AnotherProgramsTransaction : public db::testkit::TransactionOnAThread {
public:
    AnotherProgramsTransaction(const QString& connectionString, QStringList first, std::chrono::milliseconds hold,
                               QStringList then = {})
        : TransactionOnAThread([connectionString, first = std::move(first), then = std::move(then),
                                hold](const std::function<void()>& started) {
              db::Connection c;
              const db::testkit::AnotherProgramsConnection another(c);
              c.open(connectionString);
              c.beginTrans();
              for (const QString& sql : first)
                  c.execute(sql);
              started();
              std::this_thread::sleep_for(hold);
              for (const QString& sql : then)
                  c.execute(sql);
              c.commitTrans();
              return QString();
          })
    {
    }
};

} // namespace quendle::core::testing
