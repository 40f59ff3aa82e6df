#pragma once

#include "platform/db/Connection.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "platform/error/AppError.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <future>
#include <thread>

namespace quendle::core::testing {

// Another program's transaction under way while the program acts, on a thread of its own: its first
// statements have run when the constructor returns (their rows locked, their changes not yet seen
// by others); after hold its later statements run and it commits. The object's end waits for it.
class AnotherProgramsTransaction {
public:
    AnotherProgramsTransaction(const QString& connectionString, QStringList first, std::chrono::milliseconds hold,
                               QStringList then = {})
    {
        std::promise<void> started;
        std::future<void> ready = started.get_future();
        m_thread = std::thread([this, connectionString, first = std::move(first), then = std::move(then), hold,
                                started = std::move(started)]() mutable {
            bool told = false;
            try {
                db::Connection c;
                const db::testkit::AnotherProgramsConnection another(c);
                c.open(connectionString);
                c.beginTrans();
                for (const QString& sql : first)
                    c.execute(sql);
                started.set_value();
                told = true;
                std::this_thread::sleep_for(hold);
                for (const QString& sql : then)
                    c.execute(sql);
                c.commitTrans();
            } catch (const AppError& e) {
                m_failure = e.description();
                if (!told)
                    started.set_value();
            }
        });
        ready.wait();
    }
    ~AnotherProgramsTransaction() { finish(); }
    AnotherProgramsTransaction(const AnotherProgramsTransaction&) = delete;
    AnotherProgramsTransaction& operator=(const AnotherProgramsTransaction&) = delete;

    // Waits for its end; what the server refused it, empty when it committed.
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

} // namespace quendle::core::testing
