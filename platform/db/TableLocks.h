#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <utility>
#include <vector>

namespace quendle::db {

// How a statement of a write transaction holds a table or rows of it.
enum class Held {
    WholeTable,   // LOCK TABLE in a mode that keeps other writers out (SHARE and stronger)
    TableForRows, // LOCK TABLE in a mode that row writers share (ROW SHARE, ROW EXCLUSIVE)
    LockedRows,   // a locking read (FOR UPDATE and its kin)
    WrittenRows,  // UPDATE, DELETE
    NewRows,      // INSERT
};

struct TableHeld {
    QString table; // lower case, without schema or quotes
    Held held;
    bool operator==(const TableHeld&) const = default;
};

// What a statement locks, read from its text: LOCK TABLE, UPDATE, DELETE, INSERT, and a SELECT
// that ends in FOR UPDATE or FOR SHARE. Nothing for any other statement.
std::vector<TableHeld> locksOf(QStringView sql);
// The tables a SELECT reads: the one after FROM and each after JOIN, lower case.
QStringList tablesRead(QStringView select);

// The program's order of tables, for the lock-order watch: a table of rank r > 0 never has its rows
// first locked by a locking read after a locking read of a table of a higher rank in the same
// transaction; the rows of a table ranked kLockedAlone are locked or written in transactions that
// lock or write no other rows (new rows, inserts, are nobody else's and count for neither); rank 0
// has no place in the order. Unset: no table has a place.
inline constexpr int kLockedAlone = -1;
void setTableLockOrder(std::function<int(const QString& table)> rank);

// The locks one write transaction has taken, in the order it took them, each checked as it comes
// against the one lock order: a table is locked before any row of it (a locking read takes the
// table first; a table lock never comes after a row of its table), and the program's order of
// tables. A break goes to lockOrderBroken (Connection.h). Locks taken after a savepoint are let go
// of when the transaction goes back to it.
class Connection;
class TransactionLocks {
public:
    // A lock taken now by the transaction open on connection.
    void note(const Connection& connection, const QString& table, Held held);
    // The transaction holds a lock on the table itself (whole or for its rows).
    bool holdsTable(const QString& table) const;
    void savepoint(const QString& name);
    void releaseSavepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);
    void clear();

private:
    bool took(const QString& table, std::initializer_list<Held> kinds) const;
    std::vector<TableHeld> m_taken; // each (table, kind) once, in the order first taken
    std::vector<std::pair<QString, std::size_t>> m_savepoints;
    QStringList m_told; // the breaks told so far
};

} // namespace quendle::db
