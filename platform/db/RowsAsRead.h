#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace quendle::db {

class Connection;

// Rows read inside the transaction that writes, kept locked as read until it ends (PostgreSQL:
// FOR UPDATE; SQLite's write transaction holds the whole database already). The tables they are read
// from are locked first, for their rows (the lock order: a table before any row of it). No
// aggregate, DISTINCT or GROUP BY in select.
std::vector<QVariantList> readLocked(Connection& connection, const QString& select, const QVariantList& params = {});
// The rows select gives locked as readLocked locks them, for a write that needs them held but not
// read: on SQLite, whose write transaction holds them already, nothing is read. Inside a
// transaction only.
void lockRows(Connection& connection, const QString& select, const QVariantList& params = {});
// Two reads gave the same rows: values compare as stored, a Null only with a Null.
bool sameRows(const std::vector<QVariantList>& a, const std::vector<QVariantList>& b);

// What a form read and shows, to be written back: the rows a select gave when it was read (a row
// of a table by its key, or a set of rows). A write goes only over them: inside the transaction
// that writes they are read again, locked, and another user's change since (or the rows gone)
// refuses the write, nothing written and the other change kept.
class RowsAsRead {
public:
    enum class Now {
        AsRead,  // still as read: the write may go on
        Changed, // another user changed, added or removed a row since
        Gone,    // rows were read and none is there now
    };

    RowsAsRead() = default;
    // Rows the form read in its own way, with the select that gives them again.
    RowsAsRead(QString select, QVariantList params, std::vector<QVariantList> rows);
    // Reads the rows now, as the form shows them.
    static RowsAsRead read(Connection& connection, const QString& select, const QVariantList& params = {});

    const std::vector<QVariantList>& rows() const { return m_rows; }
    bool empty() const { return m_rows.empty(); }
    // The first row's value of a column, by its place in the select.
    QVariant value(int column) const;

    // Inside the transaction that writes: what the rows are now, read again and locked.
    Now recheck(Connection& connection) const;
    // Runs write in one transaction (joining one open, through its savepoint) only while the rows
    // are still as read, and commits when it returns. Nothing is written unless AsRead.
    Now writeOver(Connection& connection, const std::function<void()>& write) const;

private:
    QString m_select;
    QVariantList m_params;
    std::vector<QVariantList> m_rows;
};

// Before a write checks inside its transaction that a key or name is still free (an insert, a
// rename), or for work that must see no other writer of the table: until the transaction ends no
// other workstation adds, changes or deletes a row of table, while readers go on (PostgreSQL: a
// table lock that conflicts with itself; SQLite's write transaction holds the whole database
// already). Taken before any row of the table in the transaction (the lock order). Inside a
// transaction only.
void lockTable(Connection& connection, const QString& table);

} // namespace quendle::db
