#pragma once

#include "platform/db/Connection.h"
#include "platform/db/testkit/LockWaits.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "platform/error/AppError.h"

#include <QString>
#include <QVariantList>
#include <future>
#include <thread>

namespace quendle::db::testkit {

// PostgreSQL: another workstation's write under way, on a thread and connection of its own: its
// statement has run when the constructor returns (its rows locked, its change not yet seen by
// others), and it commits once the server session waiter is seen waiting for a lock. A statement of
// waiter's that began meanwhile meets a change committed after it began: on a serializable server,
// a serialization failure.
class CommitWhenWaitedOn {
public:
    CommitWhenWaitedOn(const QString& connectionString, QString sql, QVariantList params, qint64 waiter)
    {
        std::promise<void> started;
        std::future<void> ready = started.get_future();
        m_thread = std::thread([this, connectionString, sql = std::move(sql), params = std::move(params), waiter,
                                started = std::move(started)]() mutable {
            bool told = false;
            try {
                auto watcher = connectAsAnotherProgram(connectionString);
                auto c = connectAsAnotherProgram(connectionString);
                c->beginTrans();
                c->execute(sql, params);
                started.set_value();
                told = true;
                if (!waitsForALock(*watcher, waiter))
                    m_failure = QStringLiteral("the other session never waited for the rows");
                c->commitTrans();
            } catch (const AppError& e) {
                m_failure = e.description();
            }
            if (!told)
                started.set_value();
        });
        ready.wait();
    }
    ~CommitWhenWaitedOn() { finish(); }
    CommitWhenWaitedOn(const CommitWhenWaitedOn&) = delete;
    CommitWhenWaitedOn& operator=(const CommitWhenWaitedOn&) = delete;

    // Waits for its end: empty when waiter waited and the write committed, else what went wrong.
    QString finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_failure;
    }

private:
    std::thread m_thread;
    QString m_failure;
};

} // namespace quendle::db::testkit
