#pragma once

#include <QString>
#include <functional>
#include <type_traits>
#include <utility>

namespace quendle::db {

class Connection;

// How a scope joins a transaction already open on the connection.
enum class Join {
    // Through a savepoint of its own: a failure undoes only this scope's work, and the caller's
    // transaction goes on. For a caller that catches the failure and carries on.
    Savepoint,
    // Without a savepoint: a failure leaves the whole transaction failed, refusing every statement
    // until the caller rolls it back. For a caller that undoes all its work on any failure; it
    // spares two statements per scope.
    Whole,
};

// The one unit of atomic work on a connection. It joins the transaction already open on the
// connection (see Join), or begins its own transaction when none is open. commit() makes the work
// stand (own: COMMIT; joined: RELEASE); unless commit() was called, the destructor undoes the work
// (own: ROLLBACK; joined: back to the savepoint), so a failure undoes exactly this scope's changes
// and leaves a caller's transaction open and usable on both engines. A scope joined whole instead
// marks the caller's transaction failed (Connection::failTransaction), and a transaction the server
// broke (Connection::transactionBroken) stays failed whatever the scope: its owner undoes it whole.
class Transaction {
public:
    explicit Transaction(Connection& connection, Join join = Join::Savepoint);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Connection& connection() const { return m_conn; }
    bool ownsTransaction() const { return m_own; }
    bool isDone() const { return m_done; }
    void commit();
    // Undoes the work now (the destructor then does nothing).
    void rollback();

private:
    Connection& m_conn;
    bool m_own = false;
    bool m_whole = false; // joined without a savepoint
    bool m_done = false;
    QString m_savepoint;
};

// Undoes the whole transaction open on the connection, whoever began it: the program's error path
// when a failure ends a caller's work. Raises when none is open. A Transaction of the caller then
// finds nothing to undo, and its commit() reports that nothing is open.
void abandonTransaction(Connection& connection);

// Runs work inside one Transaction and commits it when work returns; an exception undoes the
// work and passes on.
template <typename Work>
auto atomically(Connection& connection, Join join, Work&& work)
{
    Transaction tx(connection, join);
    if constexpr (std::is_void_v<decltype(work())>) {
        work();
        tx.commit();
    } else {
        auto result = work();
        tx.commit();
        return result;
    }
}

template <typename Work>
auto atomically(Connection& connection, Work&& work)
{
    return atomically(connection, Join::Savepoint, std::forward<Work>(work));
}

// Runs work as atomically does. In a transaction of its own, a run the server refuses for another's
// write to the same rows at the same moment (WriteConflict, which has ended that transaction) is run
// again whole in a new transaction, up to tries runs in all; the last refusal is raised. Inside a
// transaction the caller has open the work runs once: the refusal has broken the caller's
// transaction, which only its owner can undo.
void rerunOnWriteConflict(Connection& connection, int tries, const std::function<void()>& work);

} // namespace quendle::db
