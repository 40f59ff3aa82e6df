#pragma once

#include "platform/db/Recordset.h"

#include <QString>
#include <QStringList>

namespace quendle::db {

class Connection;

// Runs a SELECT written by a user: exactly one statement, read-only, with the credential
// columns (USERS.PASSWORD, ADMINPASS) hidden. SQLite enforces this through an authorizer on
// the connection's handle (a hidden column reads as Null). PostgreSQL runs the statement in a
// READ ONLY transaction as the role quendle_reader, which may read every column but the
// credential ones (set up by grantReaderRole; reading them fails with "permission denied").
// Where that role is not available, statements naming a credential column are refused and
// result columns of those names blanked.
class ReadOnlyExecutor {
public:
    explicit ReadOnlyExecutor(Connection& connection) : m_conn(connection) {}

    // Throws AppError when the statement is refused or fails.
    Recordset run(const QString& sql, const QVariantList& params = {});

    // PostgreSQL: makes the role quendle_reader (when missing) and gives it SELECT on every table
    // of the database's public schema, and on tables made later by the same user, except the
    // credential columns. Run after the schema is made; a no-op on SQLite. Needs CREATEROLE
    // the first time on a server.
    static void grantReaderRole(Connection& connection);
    static constexpr const char* kReaderRole = "quendle_reader";

    // True when the text holds one statement (an optional final ';' and comments allowed).
    static bool isSingleStatement(const QString& sql);
    // The identifiers of the text outside literals and comments, upper-cased.
    static QStringList identifiers(const QString& sql);

private:
    Connection& m_conn;
};

} // namespace quendle::db
