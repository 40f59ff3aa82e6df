#include "platform/db/RowsAsRead.h"

#include "platform/db/Connection.h"
#include "platform/db/Identifier.h"
#include "platform/db/Transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <utility>

namespace quendle::db {

namespace {

std::vector<QVariantList> readAll(Connection& connection, const QString& select, const QVariantList& params)
{
    std::vector<QVariantList> rows;
    connection.readRows(select, params, [&](const QSqlQuery& q) {
        QVariantList row;
        const int columns = q.record().count();
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
        rows.push_back(std::move(row));
    });
    return rows;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    return a.toString() == b.toString();
}

} // namespace

namespace {

// Before a transaction locks rows of a table, it takes the table in the mode its row writers share
// (PostgreSQL: ROW EXCLUSIVE, which a later UPDATE or DELETE needs anyway): a write that locked a
// row and then asked for its table's write lock could wait, in a circle, on a transaction that
// took the table whole before that row. Once a transaction; SQLite notes it only.
void takeTablesFirst(Connection& connection, const QString& select)
{
    if (!connection.inTransaction())
        return;
    for (const QString& table : tablesRead(select)) {
        if (connection.holdsTable(table))
            continue;
        if (connection.engine() == Engine::PostgreSQL)
            connection.execute("LOCK TABLE " + checkedIdentifier(table) + " IN ROW EXCLUSIVE MODE");
        else
            connection.noteHeld(table, Held::TableForRows);
    }
}

void noteRowsLocked(Connection& connection, const QString& select)
{
    for (const QString& table : tablesRead(select))
        connection.noteHeld(table, Held::LockedRows);
}

} // namespace

std::vector<QVariantList> readLocked(Connection& connection, const QString& select, const QVariantList& params)
{
    takeTablesFirst(connection, select);
    noteRowsLocked(connection, select);
    return readAll(connection, connection.dialect().lockingRead(select), params);
}

void lockRows(Connection& connection, const QString& select, const QVariantList& params)
{
    if (!connection.inTransaction())
        return;
    if (connection.engine() == Engine::PostgreSQL) {
        readLocked(connection, select, params);
        return;
    }
    takeTablesFirst(connection, select);
    noteRowsLocked(connection, select);
}

bool sameRows(const std::vector<QVariantList>& a, const std::vector<QVariantList>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size())
            return false;
        for (qsizetype c = 0; c < a[r].size(); ++c)
            if (!sameValue(a[r][c], b[r][c]))
                return false;
    }
    return true;
}

RowsAsRead::RowsAsRead(QString select, QVariantList params, std::vector<QVariantList> rows)
    : m_select(std::move(select)), m_params(std::move(params)), m_rows(std::move(rows))
{
}

RowsAsRead RowsAsRead::read(Connection& connection, const QString& select, const QVariantList& params)
{
    return RowsAsRead(select, params, readAll(connection, select, params));
}

QVariant RowsAsRead::value(int column) const
{
    if (m_rows.empty() || column < 0 || column >= m_rows.front().size())
        return {};
    return m_rows.front().at(column);
}

RowsAsRead::Now RowsAsRead::recheck(Connection& connection) const
{
    const auto now = readLocked(connection, m_select, m_params);
    if (!m_rows.empty() && now.empty())
        return Now::Gone;
    return sameRows(now, m_rows) ? Now::AsRead : Now::Changed;
}

RowsAsRead::Now RowsAsRead::writeOver(Connection& connection, const std::function<void()>& write) const
{
    Transaction tx(connection);
    const Now now = recheck(connection);
    if (now != Now::AsRead)
        return now; // the scope undoes nothing but its own locking read
    write();
    tx.commit();
    return now;
}

void lockTable(Connection& connection, const QString& table)
{
    if (connection.engine() == Engine::PostgreSQL)
        connection.execute("LOCK TABLE " + checkedIdentifier(table) + " IN SHARE ROW EXCLUSIVE MODE");
    else
        connection.noteHeld(table, Held::WholeTable);
}

} // namespace quendle::db
