#pragma once

#include "platform/db/Connection.h"

#include <QString>

namespace quendle::db::testkit {

// The database refuses updates of a table, as a trigger made through connection makes it, until
// the object's end: every update of a row for which when holds (a condition on OLD and NEW that
// both engines read). Plain: a failure in the database's own words, "row held". WriteConflict
// (PostgreSQL only): the refusal of a write to rows another transaction changed at the same moment
// (a serialization failure), for the first times such updates only.
class RefusedUpdates {
public:
    enum class As { Plain, WriteConflict };
    RefusedUpdates(Connection& connection, const QString& table, const QString& when, As as = As::Plain, int times = 0);
    ~RefusedUpdates();
    RefusedUpdates(const RefusedUpdates&) = delete;
    RefusedUpdates& operator=(const RefusedUpdates&) = delete;

    // WriteConflict: how many such updates were tried so far, refused or not.
    qint64 tried() const;

private:
    Connection& m_conn;
    QString m_table;
    QString m_name;
};

} // namespace quendle::db::testkit
