#pragma once

#include "platform/db/Connection.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "platform/db/testkit/TransactionOnAThread.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace quendle::core::testing {

// PostgreSQL: whether exactly one session of connection's database sits inside an open transaction
// (another program's, which the program under test has not waited out).
inline bool oneTransactionStillOpen(db::Connection& connection)
{
    return connection.count("SELECT 1 FROM pg_stat_activity WHERE datname = current_database() AND state = "
                            "'idle in transaction'") == 1;
}

// Another program's transaction under way while the program acts, on a thread of its own: its first
// statements have run when the constructor returns (their rows locked, their changes not yet seen
// by others); after hold, or once let go, its later statements run and it commits. The object's end
// waits for it; finish() says what the server refused it, empty when it committed.
class AnotherProgramsTransaction : public db::testkit::TransactionOnAThread {
public:
    AnotherProgramsTransaction(const QString& connectionString, QStringList first, std::chrono::milliseconds hold,
                               QStringList then = {})
        : AnotherProgramsTransaction(std::make_shared<Hold>(), connectionString, std::move(first), hold,
                                     std::move(then))
    {
    }
    // Ends the hold now.
    void letGo()
    {
        const std::lock_guard lock(m_hold->mutex);
        m_hold->over = true;
        m_hold->changed.notify_all();
    }

private:
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        bool over = false;
    };
    AnotherProgramsTransaction(std::shared_ptr<Hold> held, const QString& connectionString, QStringList first,
                               std::chrono::milliseconds hold, QStringList then)
        : TransactionOnAThread([held, connectionString, first = std::move(first), then = std::move(then),
                                hold](const std::function<void()>& started) {
              db::Connection c;
              const db::testkit::AnotherProgramsConnection another(c);
              c.open(connectionString);
              c.beginTrans();
              for (const QString& sql : first)
                  c.execute(sql);
              started();
              {
                  std::unique_lock lock(held->mutex);
                  held->changed.wait_for(lock, hold, [&] { return held->over; });
              }
              for (const QString& sql : then)
                  c.execute(sql);
              c.commitTrans();
              return QString();
          }),
          m_hold(std::move(held))
    {
    }
    std::shared_ptr<Hold> m_hold;
};

} // namespace quendle::core::testing
