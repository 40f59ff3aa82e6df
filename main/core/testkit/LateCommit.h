#pragma once

#include "platform/db/Connection.h"
#include "platform/db/testkit/QuestionsInTransactions.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <future>
#include <thread>

namespace quendle::core::testing {

// Another program's write, made on a thread of its own and committed a while later: a statement of
// this thread that meets its rows or its lock in the meantime waits for the commit and then goes on
// over what it wrote. The write is made when the constructor returns; the hold is long enough for a
// loaded machine to reach the waiting statement first.
class LateCommit {
public:
    LateCommit(const QString& connectionString, QStringList statements,
               std::chrono::milliseconds hold = std::chrono::milliseconds(2000))
    {
        std::promise<void> written;
        std::future<void> made = written.get_future();
        m_thread = std::thread([connectionString, statements, hold, written = std::move(written)]() mutable {
            bool told = false;
            try {
                db::Connection c;
                const db::testkit::AnotherProgramsConnection another(c);
                c.open(connectionString);
                c.beginTrans();
                for (const QString& s : statements)
                    c.execute(s);
                written.set_value();
                told = true;
                std::this_thread::sleep_for(hold);
                c.commitTrans();
            } catch (...) {
                if (!told)
                    written.set_exception(std::current_exception());
            }
        });
        try {
            made.get();
        } catch (...) {
            m_thread.join();
            throw;
        }
    }
    ~LateCommit() { m_thread.join(); }
    LateCommit(const LateCommit&) = delete;
    LateCommit& operator=(const LateCommit&) = delete;

private:
    std::thread m_thread;
};

} // namespace quendle::core::testing
