#pragma once

#include "platform/db/Connection.h"
#include "platform/db/testkit/QuestionsInTransactions.h"
#include "platform/error/AppError.h"

#include <QString>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace quendle::db::testkit {

// SQLite: another program writing to the database: a connection of its own holds the write lock
// (an open write transaction) from construction until release() or the object's end.
class HeldWriteLock {
public:
    explicit HeldWriteLock(const QString& connectionString) : m_conn(connectAsAnotherProgram(connectionString))
    {
        m_conn->beginTrans();
    }
    ~HeldWriteLock() { release(); }
    HeldWriteLock(const HeldWriteLock&) = delete;
    HeldWriteLock& operator=(const HeldWriteLock&) = delete;
    void release()
    {
        if (m_conn && m_conn->inTransaction())
            m_conn->rollbackTrans();
    }

private:
    std::shared_ptr<Connection> m_conn;
};

// SQLite: another program holding the whole database (exclusive locking mode, after a write):
// no other connection opens, reads or writes it until release() or the object's end. It can be
// taken only while no other connection has the database open.
class HeldExclusiveLock {
public:
    explicit HeldExclusiveLock(const QString& connectionString) : m_conn(Connection::connect(connectionString))
    {
        m_conn->exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")).finish();
        m_conn->beginTrans();
        m_conn->commitTrans();
    }
    ~HeldExclusiveLock() { release(); }
    HeldExclusiveLock(const HeldExclusiveLock&) = delete;
    HeldExclusiveLock& operator=(const HeldExclusiveLock&) = delete;
    void release()
    {
        if (m_conn)
            m_conn->close();
        m_conn.reset();
    }

private:
    std::shared_ptr<Connection> m_conn;
};

// SQLite: whether another program takes the write lock at once, none being left held.
inline bool writeLockFree(const QString& connectionString)
{
    auto c = Connection::connect(connectionString);
    c->setBusyTimeout(0);
    try {
        c->beginTrans();
        c->rollbackTrans();
        return true;
    } catch (const AppError&) {
        return false;
    }
}

// SQLite: the same lock held on a thread of its own for a while and then given back, so that a
// write of this thread waits for it and goes on. Taken when the constructor returns.
class BriefWriteLock {
public:
    BriefWriteLock(const QString& connectionString, std::chrono::milliseconds hold)
    {
        std::promise<void> taken;
        std::future<void> held = taken.get_future();
        m_thread = std::thread([connectionString, hold, taken = std::move(taken)]() mutable {
            bool told = false;
            try {
                Connection c;
                const AnotherProgramsConnection another(c);
                c.open(connectionString);
                c.beginTrans();
                taken.set_value();
                told = true;
                std::this_thread::sleep_for(hold);
                c.rollbackTrans();
            } catch (...) {
                if (!told)
                    taken.set_exception(std::current_exception());
            }
        });
        try {
            held.get();
        } catch (...) {
            m_thread.join();
            throw;
        }
    }
    ~BriefWriteLock() { m_thread.join(); }
    BriefWriteLock(const BriefWriteLock&) = delete;
    BriefWriteLock& operator=(const BriefWriteLock&) = delete;

private:
    std::thread m_thread;
};

} // namespace quendle::db::testkit
