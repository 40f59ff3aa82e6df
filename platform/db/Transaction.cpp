#include "platform/db/Transaction.h"

#include "platform/db/Connection.h"

#include <atomic>

namespace quendle::db {

namespace {
QString nextSavepointName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("quendle_sp_%1").arg(++counter);
}
} // namespace

Transaction::Transaction(Connection& connection, Join join) : m_conn(connection)
{
    if (m_conn.inTransaction() && join == Join::Whole) {
        m_whole = true;
    } else if (m_conn.inTransaction()) {
        m_savepoint = nextSavepointName();
        m_conn.savepoint(m_savepoint);
    } else {
        m_conn.beginTrans();
        m_own = true;
    }
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (m_own) {
        // A failed COMMIT rolls the transaction back itself.
        m_done = true;
        m_conn.commitTrans();
    } else if (m_whole) {
        m_done = true;
    } else {
        // A failed RELEASE (PostgreSQL after an error) leaves the savepoint for the destructor to
        // roll back to, so the caller's transaction stays usable.
        m_conn.releaseSavepoint(m_savepoint);
        m_done = true;
    }
}

void Transaction::rollback()
{
    if (m_done)
        return;
    m_done = true;
    if (m_own) {
        if (m_conn.inTransaction())
            m_conn.rollbackTrans();
    } else if (m_whole) {
        if (m_conn.inTransaction())
            m_conn.failTransaction();
    } else if (m_conn.inTransaction() && !m_conn.sessionLost() && !m_conn.transactionBroken()) {
        // A transaction the server broke cannot be kept by going back to a savepoint: it stays
        // failed for its owner to roll back whole.
        try {
            m_conn.rollbackToSavepoint(m_savepoint);
            m_conn.releaseSavepoint(m_savepoint);
        } catch (const AppError& e) {
            // The session is gone with the whole transaction; its owner ends it.
            if (!isConnectionLost(e))
                throw;
        }
    }
}

void rerunOnWriteConflict(Connection& connection, int tries, const std::function<void()>& work)
{
    const bool own = !connection.inTransaction();
    for (int run = 1;; ++run) {
        try {
            atomically(connection, work);
            return;
        } catch (const AppError& e) {
            if (!own || !isWriteConflict(e) || run >= tries || connection.inTransaction())
                throw;
        }
    }
}

void abandonTransaction(Connection& connection)
{
    connection.rollbackTrans();
}

} // namespace quendle::db
