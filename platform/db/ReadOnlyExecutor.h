#pragma once

#include "platform/db/Recordset.h"

#include <QString>
#include <QStringList>

namespace quendle::db {

class Connection;

// Runs a SELECT written by a user: exactly one statement, read-only, with the credential
// columns (USERS.PASSWORD, ADMINPASS) hidden. SQLite enforces this through an authorizer on
// the connection's handle (a hidden column reads as Null); PostgreSQL runs the statement in a
// READ ONLY transaction, refuses statements that name a credential column and blanks result
// columns of those names.
class ReadOnlyExecutor {
public:
    explicit ReadOnlyExecutor(Connection& connection) : m_conn(connection) {}

    // Throws AppError when the statement is refused or fails.
    Recordset run(const QString& sql, const QVariantList& params = {});

    // True when the text holds one statement (an optional final ';' and comments allowed).
    static bool isSingleStatement(const QString& sql);
    // The identifiers of the text outside literals and comments, upper-cased.
    static QStringList identifiers(const QString& sql);

private:
    Connection& m_conn;
};

} // namespace quendle::db
